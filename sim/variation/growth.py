#
# snmpsim variation module "growth": the growing values of the simulated
# devices (sysUpTime, interface and matrix counters) as initial + rate x t,
# wrapping like a counter of their type.
#
# sim/gen.py writes a value "V grows R/s" as OID|TAG:growth|initial=V,rate=R,wrap=1.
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
_settings = {}          # record value text -> (initial, rate, wrap)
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


def _parse(text):
    found = _settings.get(text)
    if found is None:
        values = dict(part.split('=', 1) for part in text.split(',') if '=' in part)
        found = (int(values.get('initial', '0')), float(values.get('rate', '1')), values.get('wrap', '0') != '0')
        _settings[text] = found
    return found


def init(**context):
    pass


def variate(oid, tag, value, **context):
    try:
        if context.get('setFlag') or (not context['nextFlag'] and not context['exactMatch']):
            return context['origOid'], tag, context['errorStatus']
        initial, rate, wrap = _parse(value if isinstance(value, str) else value.decode('ascii'))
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
