# rondel.tpl: the service templates that RONDEL.DLL serves to the SNMP
# translator, one [service <id>] section per template (the format is
# described in include/rondel.h). Service ids with bit 0x4000 are inline
# templates of a request block and never come from here.
#
# Data offsets and sizes are the layout of the request block's data area
# (values) and request part (index fields) that a requester builds for the
# service.

[service 1]
# The system group: sysDescr, sysObjectID, sysUpTime, sysContact, sysName,
# sysLocation.
header   request=get part=0 bindings=6
scalar   oid=1.3.6.1.2.1.1.1 type=text     data=0   size=256
scalar   oid=1.3.6.1.2.1.1.2 type=oid16cap data=256 size=68
scalar   oid=1.3.6.1.2.1.1.3 type=ticks    data=324 size=4
scalar   oid=1.3.6.1.2.1.1.4 type=text     data=328 size=256
scalar   oid=1.3.6.1.2.1.1.5 type=text     data=584 size=256
scalar   oid=1.3.6.1.2.1.1.6 type=text     data=840 size=256

[service 2]
# sysUpTime alone: is the agent there.
header   request=get part=0 bindings=1
scalar   oid=1.3.6.1.2.1.1.3 type=ticks data=0 size=4

[service 3]
# Set sysContact, sysName, sysLocation; each text is NUL-terminated.
header   request=set part=0 bindings=3
scalar   oid=1.3.6.1.2.1.1.4 type=octets data=0   size=255
length   data=255 size=1
scalar   oid=1.3.6.1.2.1.1.5 type=octets data=256 size=255
length   data=511 size=1
scalar   oid=1.3.6.1.2.1.1.6 type=octets data=512 size=255
length   data=767 size=1

[service 4]
# One interface (ifIndex in the request part): description, type, speed,
# status and the counters a port poll reads.
header   request=get part=4 bindings=10
table    oid=1.3.6.1.2.1.2.2.1.2  type=text    data=0   size=64
index    type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.3  type=integer data=64  size=4
previous oid=1.3.6.1.2.1.2.2.1.5  type=gauge   data=68  size=4
previous oid=1.3.6.1.2.1.2.2.1.7  type=integer data=72  size=4
previous oid=1.3.6.1.2.1.2.2.1.8  type=integer data=76  size=4
previous oid=1.3.6.1.2.1.2.2.1.10 type=counter data=80  size=4
previous oid=1.3.6.1.2.1.2.2.1.11 type=counter data=84  size=4
previous oid=1.3.6.1.2.1.2.2.1.14 type=counter data=88  size=4
previous oid=1.3.6.1.2.1.2.2.1.16 type=counter data=92  size=4
previous oid=1.3.6.1.2.1.2.2.1.17 type=counter data=96  size=4
