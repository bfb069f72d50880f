# the translator tests' service templates
[service 1]
# sysName.0 and sysUpTime.0
header request=get part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
scalar oid=1.3.6.1.2.1.1.3 type=ticks data=64 size=4

[service 2]
# ifDescr.i and ifSpeed.i of the interface in the request part
header request=get part=4 bindings=2
table oid=1.3.6.1.2.1.2.2.1.2 type=text data=0 size=64
index type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.5 type=gauge data=64 size=4

[service 3]
# sysName.0 and an object no agent has
header request=get part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
scalar oid=1.3.6.1.2.1.1.99 type=text data=64 size=64

[service 4]
# set sysContact.0: the bytes and their length
header request=set part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=octets data=0 size=64
length data=64 size=2

[service 5]
# set sysContact.0 as an INTEGER, the wrong type
header request=set part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=integer data=0 size=4

[service 6]
# snmpInBadCommunityNames.0
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.11.4 type=counter data=0 size=4

[service 7]
# get-next from sysDescr and from sysContact
header request=getnext part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.1 type=text data=0 size=128
scalar oid=1.3.6.1.2.1.1.4 type=text data=128 size=64

[service 8]
# a header that announces no bindings (and a template without objects)
header request=get part=0 bindings=0

[service 9]
# a table walk
header request=walk part=8 bindings=1
walk data=4 size=4 row=4
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4

[service 10]
# sysDescr.0 into a text field of 8 bytes
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.1 type=text data=0 size=8

[service 11]
# sysContact.0
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=text data=0 size=64
