#
# snmpsim variation module "mute": objects the agent never answers for, as
# an agent that hangs on a table. A request (get, get-next, set) that
# reaches one of their records is dropped: no response goes out, and the
# manager sees its time-out. The other objects of the device answer as
# usual.
#
# sim/gen.py writes the records of the tables that a description's
# [device] key "silent" names as OID|TAG:mute|VALUE (the value is kept, and
# never sent).
#
from snmpsim.error import NoDataNotification


def init(**context):
    pass


def variate(oid, tag, value, **context):
    # snmpsimd's v2c responder sends nothing for a request whose variation
    # raises this.
    raise NoDataNotification()


def record(oid, tag, value, **context):
    raise Exception('mute only serves, it records nothing')


def shutdown(**context):
    pass
