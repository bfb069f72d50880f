#
# snmpsim variation module "hubset": the writable tables and scalars of the
# simulated hubs, served as a real SNMPv1 agent serves them.
#
# sim/gen.py takes the records of a description's writable objects out of
# the data file and puts one line OID|:hubset| in their place, so that
# snmpsimd hands this module every read under OID; the objects' definitions
# and rows go to the device's state file beside the data file
# (NAME.hubset.json for NAME.snmprec). The state lives in memory, one per
# device for all of its communities, and starts from that file at every
# start of the responder: a restart forgets every SET.
#
# snmpsimd asks a variation module about one binding at a time and turns any
# refusal into noSuchName, so SETs do not go through variate(): init() wraps
# the responder's writeVars, which sees the whole PDU, and the SNMPv1
# error-status setter, so that a SET is applied whole or not at all and is
# answered with the error status and index a v1 agent gives:
#   noSuchName  an object the device lacks, a read-only object, a modify or
#               delete of a row that does not exist, any SET with the read
#               community;
#   badValue    a value of the wrong type, outside the column's labels or
#               range, a create of a row that exists.
# Rows come and go only through the status columns: create(1), modify(3)
# and delete(2) in the q7 tables; valid(1) adds or changes and invalid(2)
# removes in the q4 authorised-node table; the q4 board and port rows stay.
# Nothing here may raise into snmpsimd (it stops on a module's exception):
# an unexpected failure answers genErr.
#
import bisect
import json
import os
import sys

from pyasn1.type import univ
from pysnmp.proto import api, rfc1902, rfc1905
from snmpsim import log

NO_SUCH_NAME = 2
BAD_VALUE = 3
GEN_ERR = 5

_devices = {}          # data file path -> Device or None
_request = {}          # 'community' of the request being answered, 'status' to send


def _value(tag, text):
    """A pyasn1 value of an snmprec (tag, value) pair."""
    if tag == '2':
        return rfc1902.Integer32(int(text))
    if tag == '4':
        return rfc1902.OctetString(text)
    if tag == '4x':
        return rfc1902.OctetString(hexValue=text)
    if tag == '6':
        return rfc1902.ObjectName(text)
    if tag == '64':
        return rfc1902.IpAddress(text)
    if tag == '65':
        return rfc1902.Counter32(int(text))
    if tag == '66':
        return rfc1902.Gauge32(int(text))
    if tag == '67':
        return rfc1902.TimeTicks(int(text))
    raise ValueError('unknown tag %s' % tag)


class Refused(Exception):
    def __init__(self, status):
        Exception.__init__(self, status)
        self.status = status


def _check(col, value):
    """The value to store for a SET of column definition col, or Refused."""
    syntax = col['syntax']
    if syntax == 'integer':
        if value.tagSet != univ.Integer.tagSet:
            raise Refused(BAD_VALUE)
        n = int(value)
        low, high = col.get('range', [-2**31, 2**31 - 1])
        if not low <= n <= high or ('labels' in col and n not in col['labels']):
            raise Refused(BAD_VALUE)
        return rfc1902.Integer32(n)
    if syntax in ('mac', 'octets'):
        if value.tagSet != univ.OctetString.tagSet:
            raise Refused(BAD_VALUE)
        data = value.asOctets()
        low, high = (6, 6) if syntax == 'mac' else col.get('range', [0, 255])
        if not low <= len(data) <= high:
            raise Refused(BAD_VALUE)
        return rfc1902.OctetString(data)
    if syntax == 'ipaddress':
        if value.tagSet != rfc1902.IpAddress.tagSet:
            raise Refused(BAD_VALUE)
        return rfc1902.IpAddress(value.asOctets())
    if syntax == 'ticks':
        if value.tagSet != rfc1902.TimeTicks.tagSet:
            raise Refused(BAD_VALUE)
        return rfc1902.TimeTicks(int(value))
    if syntax == 'oid':
        if value.tagSet != univ.ObjectIdentifier.tagSet:
            raise Refused(BAD_VALUE)
        return rfc1902.ObjectName(value)
    raise Refused(NO_SUCH_NAME)         # nothing else is writable


def _default(col):
    syntax = col['syntax']
    if syntax == 'integer':
        if 'labels' in col:
            return rfc1902.Integer32(min(col['labels']))
        low, high = col.get('range', [0, 0])
        return rfc1902.Integer32(min(max(low, 0), high))
    if syntax == 'mac':
        return rfc1902.OctetString(b'\0' * 6)
    if syntax == 'ipaddress':
        return rfc1902.IpAddress('0.0.0.0')
    return rfc1902.OctetString(b'')


class Table:
    """A writable table or scalar: rows by index tuple, each row the values
    by column number. A scalar is a table of one row, index (0,), column 0."""

    def __init__(self, entry):
        self.name = entry['name']
        self.oid = tuple(entry['oid'])
        self.scalar = entry['kind'] == 'scalar'
        if self.scalar:
            self.base = self.oid
            self.columns = {0: entry['syntax']}
            self.index = []
            self.status = None
            self.rows = {(0,): {0: _value(*entry['rows']['0'])}} if '0' in entry['rows'] else {}
        else:
            self.base = self.oid + (1,)
            self.columns = {int(n): c for n, c in entry['columns'].items()}
            self.index = entry['index']
            self.status = entry['status']
            self.rows = {}
            for index, values in entry['rows'].items():
                key = tuple(int(x) for x in index.split('.'))
                self.rows[key] = {int(n): _value(*tv) for n, tv in values.items()}
        self._sorted = None

    def names(self):
        """Every object instance in OID order."""
        if self._sorted is None:
            if self.scalar:
                self._sorted = [self.base + (0,)] if self.rows else []
            else:
                self._sorted = sorted(self.base + (n,) + key
                                      for key, row in self.rows.items() for n in row)
        return self._sorted

    def locate(self, oid):
        """(column, index) of an instance OID of this object, else None."""
        if self.scalar:
            return (0, (0,)) if oid == self.base + (0,) else None
        if oid[:len(self.base)] != self.base or len(oid) <= len(self.base):
            return None
        column = oid[len(self.base)]
        if column not in self.columns:
            return None
        rest = oid[len(self.base) + 1:]
        key = []
        for part in self.index:
            if part['syntax'] == 'mac':
                if len(rest) < 6 or any(x > 255 for x in rest[:6]):
                    return None
                key += rest[:6]
                rest = rest[6:]
            else:
                low, high = part['range']
                if not rest or not low <= rest[0] <= high:
                    return None
                key.append(rest[0])
                rest = rest[1:]
        if rest:
            return None
        return column, tuple(key)

    def get(self, oid):
        at = self.locate(oid)
        if at is None:
            return None
        return self.rows.get(at[1], {}).get(at[0])

    def next_after(self, oid):
        names = self.names()
        k = bisect.bisect_right(names, oid)
        return names[k] if k < len(names) else None

    def new_row(self, key):
        """A row made by a create: index columns from the index, the others
        their defaults."""
        row = {n: _default(c) for n, c in self.columns.items()}
        rest = list(key)
        for part in self.index:
            width = 6 if part['syntax'] == 'mac' else 1
            taken, rest = rest[:width], rest[width:]
            if 'column' in part:
                if part['syntax'] == 'mac':
                    row[part['column']] = rfc1902.OctetString(bytes(taken))
                else:
                    row[part['column']] = rfc1902.Integer32(taken[0])
        return row

    def changed(self):
        self._sorted = None


class Device:
    def __init__(self, path):
        with open(path, encoding='ascii') as f:
            state = json.load(f)
        self.name = state['device']
        self.read = state['read']
        self.write = set(state['write'])
        self.tables = [Table(e) for e in state['objects']]

    def table_at(self, oid):
        """The table whose data-file line has this OID."""
        for t in self.tables:
            if t.oid == oid:
                return t
        return None

    def locate(self, oid):
        for t in self.tables:
            at = t.locate(oid)
            if at is not None:
                return (t,) + at
        return None

    def set(self, bindings, community):
        """Applies a SET PDU whole or not at all: None, or (status, index
        counted from 0)."""
        if community not in self.write:
            return NO_SUCH_NAME, 0
        plan = []               # (binding number, table, column, index, value)
        errors = []             # (binding number, status)
        for i, (oid, value) in enumerate(bindings):
            at = self.locate(tuple(oid))
            if at is None:
                errors.append((i, NO_SUCH_NAME))
                continue
            table, column, key = at
            col = table.columns[column]
            if col['access'] != 'read-write':
                errors.append((i, NO_SUCH_NAME))
                continue
            try:
                plan.append((i, table, column, key, _check(col, value)))
            except Refused as e:
                errors.append((i, e.status))

        # Row life, per row named in the PDU.
        rows = {}
        for i, table, column, key, value in plan:
            rows.setdefault((id(table), key), (table, key, []))[2].append((i, column, value))
        outcome = []            # (table, key, 'create' | 'delete' | 'change', [(column, value)])
        for table, key, sets in rows.values():
            exists = key in table.rows
            status = table.status
            verbs = []
            for i, column, value in sets:
                if status is None or column != status['column']:
                    continue
                v = int(value)
                if status['style'] == 'create':
                    verbs.append((i, {status['create']: 'create', status['delete']: 'delete',
                                      status['modify']: 'modify'}[v]))
                else:
                    verbs.append((i, 'valid' if v == status['valid'] else 'invalid'))
            created = any(verb in ('create', 'valid') for _, verb in verbs) and not exists
            deleted = False
            for i, verb in verbs:
                if verb == 'create' and exists:
                    errors.append((i, BAD_VALUE))
                elif verb in ('modify', 'delete', 'invalid') and not exists and not created:
                    errors.append((i, NO_SUCH_NAME))
                if verb in ('delete', 'invalid'):
                    deleted = True
            if not exists and not created:
                errors += [(i, NO_SUCH_NAME) for i, column, _ in sets
                           if status is None or column != status['column']]
            outcome.append((table, key, 'delete' if deleted else 'create' if created else 'change',
                            [(column, value) for _, column, value in sets]))
        if errors:
            return min(errors)[1], min(errors)[0]

        for table, key, what, values in outcome:
            if what == 'delete':
                table.rows.pop(key, None)
            else:
                row = table.rows.get(key) or table.new_row(key)
                row = dict(row)
                for column, value in values:
                    row[column] = value
                table.rows[key] = row
            table.changed()
        return None


def _device(data_file):
    path = os.path.abspath(data_file)
    if path not in _devices:
        state = os.path.splitext(path)[0] + '.hubset.json'
        device = None
        if os.path.exists(state):
            try:
                device = Device(state)
                log.msg('hubset: %s serves %s' % (state, ', '.join(t.name for t in device.tables)))
            except Exception:
                log.msg('hubset: cannot load %s: %s' % (state, sys.exc_info()[1]))
        _devices[path] = device
    return _devices[path]


def _community(name):
    if hasattr(name, 'asOctets'):
        name = name.asOctets()
    if isinstance(name, bytes):
        name = name.decode('latin-1')
    return name


def init(**context):
    main = sys.modules['__main__']

    # The community of each request, as the responder looks it up.
    probe = main.probeContext

    def probe_context(transportDomain, transportAddress, contextName):
        _request['community'] = _community(contextName)
        return probe(transportDomain, transportAddress, contextName)

    main.probeContext = probe_context

    # Whole SET PDUs of the hubs.
    controller = main.MibInstrumController
    write_vars = controller.writeVars

    def hub_write_vars(self, varBinds, acInfo=None):
        _request.pop('status', None)
        text = str(self)
        if text.endswith(' controller'):
            text = text[:-len(' controller')]
        device = _device(text)
        if device is None:
            return write_vars(self, varBinds, acInfo)
        try:
            refused = device.set(varBinds, _request.get('community'))
        except Exception:
            log.msg('hubset: %s: SET failed: %s' % (device.name, sys.exc_info()[1]))
            refused = GEN_ERR, 0
        if refused is None:
            log.msg('hubset: %s: SET of %d bindings applied' % (device.name, len(varBinds)))
            return [(oid, value) for oid, value in varBinds]
        status, index = refused
        log.msg('hubset: %s: SET refused, error status %d at binding %d'
                % (device.name, status, index + 1))
        _request['status'] = status
        return [(oid, rfc1905.noSuchInstance if i == index else value)
                for i, (oid, value) in enumerate(varBinds)]

    controller.writeVars = hub_write_vars

    # The v1 responder answers the binding that holds noSuchInstance with
    # noSuchName; the status decided above replaces it.
    pdu_api = api.protoModules[api.protoVersion1].apiPDU
    set_error_status = pdu_api.setErrorStatus

    def hub_set_error_status(pdu, value):
        status = _request.pop('status', None)
        return set_error_status(pdu, status if status is not None else value)

    pdu_api.setErrorStatus = hub_set_error_status


def variate(oid, tag, value, **context):
    try:
        device = _device(context['dataFile'])
        table = device and device.table_at(tuple(oid))
        if table is None or context.get('setFlag'):
            return context['origOid'], tag, context['errorStatus']
        asked = tuple(context['origOid'])
        if context['nextFlag']:
            name = table.next_after(asked)
            if name is None:
                return context['origOid'], tag, context['errorStatus']
            return context['origOid'].clone(name), tag, table.get(name)
        found = table.get(asked)
        if found is None:
            return context['origOid'], tag, context['errorStatus']
        return context['origOid'], tag, found
    except Exception:
        log.msg('hubset: read of %s failed: %s' % (context.get('origOid'), sys.exc_info()[1]))
        return context['origOid'], tag, context['errorStatus']


def record(oid, tag, value, **context):
    raise Exception('hubset only serves, it records nothing')


def shutdown(**context):
    pass
