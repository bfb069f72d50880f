#
# snmpsim variation module "growth": the growing values of the simulated
# devices (sysUpTime, interface and matrix counters) as initial + rate x t,
# wrapping like a counter of their type.
#
# sim/gen.py writes a value "V grows R/s" as OID|TAG:growth|initial=V,rate=R,wrap=1.
#
# A packed matrix page (an OCTET STRING of 24-byte records, as
# swMatrixBulkData holds them) is written as
#
#     OID|4:growth|page=P,records=R1/R2/...
#
# with one record Rk = SSSSSSSSSSSSDDDDDDDDDDDD:PKTS:PKTRATE:OCTETS:OCTETRATE:
# the source and destination MAC as twelve hexadecimal digits each, then
# the packets and octets at t = 0 and their rates per second (decimal).
# At request time each record packs as source (6 bytes), destination (6),
# packets (4), octets (4) and the page number P (4), numbers most
# significant byte first, each counter initial + int(rate x t) modulo 2^32
# (a Counter32 that wrapped). A page without records is empty.
#
# t is the seconds since the responder started, or, while the run
# directory (the directory above data/) holds a file "simclock", the
# seconds written in it (a decimal number, written whole by renaming a new
# file over it): a test that drives its program on a manual clock writes
# that clock there, so the rates an agent's counters show over its
# sysUpTime hold on the test's time. Without the file the time is real.
# Nothing here may raise into snmpsimd: an unexpected failure answers
# genErr (the errorStatus of the context).
#
import os
import time

from snmpsim import log

_boot = time.time()
_settings = {}          # record value text -> (initial, rate, wrap), or a page
_COUNTER32 = 2 ** 32
_clocks = {}            # data file -> path of its run directory's clock file


def _clock_file(data_file):
    path = _clocks.get(data_file)
    if path is None:
        run = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(data_file))))
        path = os.path.join(run, 'simclock')
        _clocks[data_file] = path
    return path


def _seconds(data_file):
    try:
        with open(_clock_file(data_file), encoding='ascii') as f:
            return float(f.read().strip())
    except (OSError, ValueError):
        return time.time() - _boot


class _Page:
    """A packed matrix page: its number and its records (source and
    destination as 12 bytes, packets, packet rate, octets, octet rate)."""
    def __init__(self, number, records):
        self.number, self.records = number, records

    def pack(self, seconds):
        out = bytearray()
        tail = self.number.to_bytes(4, 'big')
        for macs, pkts, pkt_rate, octets, octet_rate in self.records:
            out += macs
            out += ((pkts + int(pkt_rate * seconds)) % _COUNTER32).to_bytes(4, 'big')
            out += ((octets + int(octet_rate * seconds)) % _COUNTER32).to_bytes(4, 'big')
            out += tail
        return bytes(out)


def _page(values):
    number = int(values['page'])
    if not 0 <= number < _COUNTER32:
        raise ValueError('page number %d out of range' % number)
    records = []
    for text in filter(None, values['records'].split('/')):
        macs, pkts, pkt_rate, octets, octet_rate = text.split(':')
        if len(macs) != 24:
            raise ValueError('record "%s": two MAC addresses of 12 digits expected' % text)
        records.append((bytes.fromhex(macs), int(pkts), float(pkt_rate), int(octets), float(octet_rate)))
    return _Page(number, records)


def _parse(text):
    found = _settings.get(text)
    if found is None:
        values = dict(part.split('=', 1) for part in text.split(',') if '=' in part)
        if 'records' in values:
            found = _page(values)
        else:
            found = (int(values.get('initial', '0')), float(values.get('rate', '1')),
                     values.get('wrap', '0') != '0')
        _settings[text] = found
    return found


def init(**context):
    pass


def variate(oid, tag, value, **context):
    try:
        if context.get('setFlag') or (not context['nextFlag'] and not context['exactMatch']):
            return context['origOid'], tag, context['errorStatus']
        found = _parse(value if isinstance(value, str) else value.decode('ascii'))
        if isinstance(found, _Page):
            if tag != '4':
                raise ValueError('a matrix page is an OCTET STRING, not tag %s' % tag)
            return oid, tag, found.pack(_seconds(context['dataFile']))
        initial, rate, wrap = found
        top = 2 ** 64 if tag == '70' else 2 ** 32
        v = initial + int(rate * _seconds(context['dataFile']))
        if v >= top:
            v = v % top if wrap else top - 1
        return oid, tag, v
    except Exception as e:
        log.msg('growth: %s: %s' % (oid, e))
        return context['origOid'], tag, context['errorStatus']


def record(oid, tag, value, **context):
    raise Exception('growth only serves, it records nothing')


def shutdown(**context):
    pass
