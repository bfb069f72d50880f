#!/usr/bin/python3
"""Generates the snmpsim data files of the simulated network from the device
descriptions in sim/devices.

sim/simnet.sh runs it at every start, into the run directory; the generated
files are never committed. The description format is in sim/README.md. For
the devices given, in that order, it writes

  OUT/data/<read community>/1.3.6.1.6.1.1.<k>.snmprec
  OUT/data/<write community>/1.3.6.1.6.1.1.<k>.snmprec   (a link to the first)
  OUT/endpoints                                           ("k address name")

where k is the device's place in the list, which is also the number of the
snmpsimd listening endpoint (its transport ID 1.3.6.1.6.1.1.k) that serves the
device's address. Records are sorted by OID, as snmpsim's binary search needs.

The devices whose tables hang together (the switch, the hubs behind its
ports, the nodes on the ports, its trunk and its traffic matrices) are
described once, as data, in NETWORK below; their description files are
generated from it:

  gen.py --devices DIR [NAME...]    writes DIR/<name>.txt for each device

(sim/devices/switch24.txt is written this way: edit NETWORK, then run
`gen.py --devices sim/devices`).

Standard library only; run by /usr/bin/python3. Errors name the file and line
and end the run with status 2 before anything is written.
"""

import ast
import ipaddress
import os
import re
import json
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import mibread  # noqa: E402

# Object names the descriptions may use (the descriptions can add their own
# in a [names] section). Scalars get ".0" appended; table columns get the
# row index appended.
NAMES = {
    # MIB-II system group
    'sysDescr': '1.3.6.1.2.1.1.1',
    'sysObjectID': '1.3.6.1.2.1.1.2',
    'sysUpTime': '1.3.6.1.2.1.1.3',
    'sysContact': '1.3.6.1.2.1.1.4',
    'sysName': '1.3.6.1.2.1.1.5',
    'sysLocation': '1.3.6.1.2.1.1.6',
    'sysServices': '1.3.6.1.2.1.1.7',
    # MIB-II interfaces group
    'ifNumber': '1.3.6.1.2.1.2.1',
    'ifIndex': '1.3.6.1.2.1.2.2.1.1',
    'ifDescr': '1.3.6.1.2.1.2.2.1.2',
    'ifType': '1.3.6.1.2.1.2.2.1.3',
    'ifMtu': '1.3.6.1.2.1.2.2.1.4',
    'ifSpeed': '1.3.6.1.2.1.2.2.1.5',
    'ifPhysAddress': '1.3.6.1.2.1.2.2.1.6',
    'ifAdminStatus': '1.3.6.1.2.1.2.2.1.7',
    'ifOperStatus': '1.3.6.1.2.1.2.2.1.8',
    'ifLastChange': '1.3.6.1.2.1.2.2.1.9',
    'ifInOctets': '1.3.6.1.2.1.2.2.1.10',
    'ifInUcastPkts': '1.3.6.1.2.1.2.2.1.11',
    'ifInNUcastPkts': '1.3.6.1.2.1.2.2.1.12',
    'ifInDiscards': '1.3.6.1.2.1.2.2.1.13',
    'ifInErrors': '1.3.6.1.2.1.2.2.1.14',
    'ifInUnknownProtos': '1.3.6.1.2.1.2.2.1.15',
    'ifOutOctets': '1.3.6.1.2.1.2.2.1.16',
    'ifOutUcastPkts': '1.3.6.1.2.1.2.2.1.17',
    'ifOutNUcastPkts': '1.3.6.1.2.1.2.2.1.18',
    'ifOutDiscards': '1.3.6.1.2.1.2.2.1.19',
    'ifOutErrors': '1.3.6.1.2.1.2.2.1.20',
    'ifOutQLen': '1.3.6.1.2.1.2.2.1.21',
    'ifSpecific': '1.3.6.1.2.1.2.2.1.22',
    # BRIDGE-MIB
    'dot1dBaseBridgeAddress': '1.3.6.1.2.1.17.1.1',
    'dot1dBaseNumPorts': '1.3.6.1.2.1.17.1.2',
    'dot1dBaseType': '1.3.6.1.2.1.17.1.3',
    'dot1dBasePort': '1.3.6.1.2.1.17.1.4.1.1',
    'dot1dBasePortIfIndex': '1.3.6.1.2.1.17.1.4.1.2',
    'dot1dBasePortCircuit': '1.3.6.1.2.1.17.1.4.1.3',
    'dot1dBasePortDelayExceededDiscards': '1.3.6.1.2.1.17.1.4.1.4',
    'dot1dBasePortMtuExceededDiscards': '1.3.6.1.2.1.17.1.4.1.5',
    'dot1dTpLearnedEntryDiscards': '1.3.6.1.2.1.17.4.1',
    'dot1dTpAgingTime': '1.3.6.1.2.1.17.4.2',
    'dot1dTpFdbAddress': '1.3.6.1.2.1.17.4.3.1.1',
    'dot1dTpFdbPort': '1.3.6.1.2.1.17.4.3.1.2',
    'dot1dTpFdbStatus': '1.3.6.1.2.1.17.4.3.1.3',
    'dot1dTpPort': '1.3.6.1.2.1.17.4.4.1.1',
    'dot1dTpPortMaxInfo': '1.3.6.1.2.1.17.4.4.1.2',
    'dot1dTpPortInFrames': '1.3.6.1.2.1.17.4.4.1.3',
    'dot1dTpPortOutFrames': '1.3.6.1.2.1.17.4.4.1.4',
    'dot1dTpPortInDiscards': '1.3.6.1.2.1.17.4.4.1.5',
}

# Value types: snmprec tag and the allowed numeric range (None: not numeric).
TYPES = {
    'integer': ('2', -2**31, 2**31 - 1),
    'string': ('4', None, None),
    'hex': ('4x', None, None),
    'oid': ('6', None, None),
    'ipaddress': ('64', None, None),
    'counter': ('65', 0, 2**32 - 1),
    'gauge': ('66', 0, 2**32 - 1),
    'ticks': ('67', 0, 2**32 - 1),
    'counter64': ('70', 0, 2**64 - 1),
    # A packed RMON matrix page: "PAGE: record; record; ..." (matrix_page).
    'matrix': ('4', None, None),
}
# Types whose value may grow with time ("VALUE grows RATE/s").
GROWING = ('counter', 'ticks', 'counter64')

UDP_DOMAIN = '1.3.6.1.6.1.1'   # snmpUDPDomain; snmpsimd's transport IDs
COMMUNITY = re.compile(r'^[A-Za-z0-9_-]{1,32}$')
OID = re.compile(r'^[0-9]+(\.[0-9]+)+$')
NAME_REF = re.compile(r'^([A-Za-z][A-Za-z0-9]*)((?:\.[0-9]+)*)$')
RANGE = re.compile(r'^\s*([0-9]+)\s*(?:\.\.\s*([0-9]+)\s*)?$')


class DescriptionError(Exception):
    def __init__(self, where, text):
        super().__init__('%s: %s' % (where, text))


# --- templates: {expr} and {expr:format} over the row number i -----------

_ALLOWED_OPS = (ast.Add, ast.Sub, ast.Mult, ast.FloorDiv, ast.Mod, ast.USub)


def _evaluate(node, row, where):
    if isinstance(node, ast.Expression):
        return _evaluate(node.body, row, where)
    if isinstance(node, ast.Constant) and type(node.value) is int:
        return node.value
    if isinstance(node, ast.Name) and node.id == 'i':
        if row is None:
            raise DescriptionError(where, '"i" is only defined in a table row')
        return row
    if isinstance(node, ast.BinOp) and isinstance(node.op, _ALLOWED_OPS):
        left = _evaluate(node.left, row, where)
        right = _evaluate(node.right, row, where)
        if isinstance(node.op, (ast.FloorDiv, ast.Mod)) and right == 0:
            raise DescriptionError(where, 'division by zero')
        if isinstance(node.op, ast.Add):
            return left + right
        if isinstance(node.op, ast.Sub):
            return left - right
        if isinstance(node.op, ast.Mult):
            return left * right
        if isinstance(node.op, ast.FloorDiv):
            return left // right
        return left % right
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return -_evaluate(node.operand, row, where)
    raise DescriptionError(
        where, 'only integers, i, + - * // % and parentheses may appear in {...}')


def expand(text, row, where):
    """Replaces each {expr} or {expr:spec} of text; {{ and }} are braces."""
    out = []
    pos = 0
    while pos < len(text):
        ch = text[pos]
        if text.startswith('{{', pos) or text.startswith('}}', pos):
            out.append(ch)
            pos += 2
        elif ch == '{':
            end = text.find('}', pos)
            if end < 0:
                raise DescriptionError(where, 'unclosed "{"')
            expr, _, spec = text[pos + 1:end].partition(':')
            try:
                tree = ast.parse(expr.strip(), mode='eval')
            except SyntaxError:
                raise DescriptionError(where, 'bad expression "{%s}"' % expr)
            value = _evaluate(tree, row, where)
            try:
                out.append(format(value, spec))
            except ValueError:
                raise DescriptionError(where, 'bad format "%s"' % spec)
            pos = end + 1
        elif ch == '}':
            raise DescriptionError(where, 'unmatched "}"')
        else:
            out.append(ch)
            pos += 1
    return ''.join(out)


# --- values --------------------------------------------------------------

def _number(text, kind, where):
    try:
        value = int(text, 0)
    except ValueError:
        raise DescriptionError(where, '%s value "%s" is not a number' % (kind, text))
    _, low, high = TYPES[kind]
    if not low <= value <= high:
        raise DescriptionError(where, '%s value %d is out of range' % (kind, value))
    return value


def _plain_string(text):
    return (text == text.strip() and
            all(0x20 <= ord(c) < 0x7f for c in text))


def encode(kind, text, where):
    """Returns (tag, value) of one snmprec record for a typed value text."""
    tag = TYPES[kind][0]
    if kind == 'string':
        if _plain_string(text):
            return tag, text
        return '4x', text.encode('utf-8').hex()
    if kind == 'hex':
        digits = re.sub(r'[\s:.-]', '', text)
        if len(digits) % 2 or not re.fullmatch(r'[0-9A-Fa-f]*', digits):
            raise DescriptionError(where, 'bad hex value "%s"' % text)
        return tag, digits.lower()
    if kind == 'oid':
        if not OID.match(text):
            raise DescriptionError(where, 'bad OID value "%s"' % text)
        return tag, text
    if kind == 'ipaddress':
        try:
            return tag, str(ipaddress.IPv4Address(text))
        except ValueError:
            raise DescriptionError(where, 'bad IP address "%s"' % text)
    if kind == 'matrix':
        return _encode_page(text, where)
    grow = re.fullmatch(r'(\S+)\s+grows\s+(\S+)/s', text)
    if grow:
        if kind not in GROWING:
            raise DescriptionError(where, 'a %s value cannot grow' % kind)
        initial = _number(grow.group(1), kind, where)
        rate = _number(grow.group(2), kind, where)
        if rate == 0:
            return tag, str(initial)
        # sim/variation/growth.py: initial + rate * (seconds since start, or
        # the seconds of the run directory's clock file), wrapping like a
        # real counter.
        return tag + ':growth', 'initial=%d,rate=%d,wrap=1' % (initial, rate)
    return tag, str(_number(text, kind, where))


MAC = re.compile(r'^[0-9A-Fa-f]{2}([:.-]?[0-9A-Fa-f]{2}){5}$')
PAGE_RECORD = re.compile(r'^(\S+)\s+(\S+)\s+(\S+)(?:\s+grows\s+(\S+)/s)?\s+(\S+)(?:\s+grows\s+(\S+)/s)?$')


def _encode_page(text, where):
    """A packed matrix page "PAGE: SRC DST PKTS [grows R/s] OCTETS [grows
    R/s]; ..." as snmprec: the packed bytes when nothing grows, else the
    page form of sim/variation/growth.py."""
    head, colon, body = text.partition(':')
    if not colon:
        raise DescriptionError(where, 'a matrix page is "PAGE: records"')
    page = _number(head.strip(), 'gauge', where)
    records = []
    for part in filter(None, (p.strip() for p in body.split(';'))):
        m = PAGE_RECORD.match(part)
        if not m or not MAC.match(m.group(1)) or not MAC.match(m.group(2)):
            raise DescriptionError(where, 'bad matrix record "%s"' % part)
        macs = re.sub(r'[:.-]', '', m.group(1) + m.group(2)).lower()
        records.append((macs,) + tuple(_number(m.group(k) or '0', 'counter', where) for k in (3, 4, 5, 6)))
    if not any(pkt_rate or octet_rate for _, _, pkt_rate, _, octet_rate in records):
        return '4x', ''.join('%s%08x%08x%08x' % (macs, pkts, octets, page)
                             for macs, pkts, _, octets, _ in records)
    return '4:growth', 'page=%d,records=%s' % (page, '/'.join('%s:%d:%d:%d:%d' % r for r in records))


def matrix_page(page, records):
    """The description value of one packed matrix page (swMatrixBulkData):
    its number and its records (source MAC, destination MAC, packets, packet
    rate, octets, octet rate; the rates per second, 0 for a counter that
    stands). Each record's counters grow at their own rates, packed at
    request time (sim/variation/growth.py)."""
    def counter(value, rate):
        return '%d grows %d/s' % (value, rate) if rate else '%d' % value
    return 'matrix %d: %s' % (page, '; '.join(
        '%s %s %s %s' % (src, dst, counter(pkts, pkt_rate), counter(octets, octet_rate))
        for src, dst, pkts, pkt_rate, octets, octet_rate in records))


# --- descriptions ---------------------------------------------------------

def _ranges(text, where):
    rows = []
    for part in text.split(','):
        m = RANGE.match(part)
        if not m:
            raise DescriptionError(where, 'bad row range "%s"' % part.strip())
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) is not None else first
        if last < first:
            raise DescriptionError(where, 'empty row range "%s"' % part.strip())
        rows.extend(range(first, last + 1))
    return rows


class Table:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.rows = None
        self.index = None           # (template, where)
        self.columns = []           # [(key, type, value, where)]
        self.overrides = {}         # key -> [(rows, type, value, where)]


class Device:
    def __init__(self, path):
        self.path = path
        self.settings = {}
        self.names = {}
        self.scalars = []           # [(key, type, value, where)]
        self.tables = []

    def setting(self, key):
        if key not in self.settings:
            raise DescriptionError(self.path, '[device] has no "%s"' % key)
        return self.settings[key][0]

    def resolve(self, ref, where):
        """Turns "name", "name.N..." or a numeric OID into an OID."""
        if OID.match(ref):
            return ref
        m = NAME_REF.match(ref)
        if m:
            base = self.names.get(m.group(1)) or NAMES.get(m.group(1))
            if not base and m.group(1) in mibs():
                base = mibs()[m.group(1)].dotted()
            if base:
                return base + m.group(2)
        raise DescriptionError(where, 'unknown object "%s"' % ref)


_MIBS = {}


def mibs():
    """The objects of mibs/*.mib by name; descriptions may name any of them."""
    if not _MIBS:
        _MIBS.update(mibread.load(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               '..', 'mibs')))
    return _MIBS


def _typed(text, where):
    kind, _, value = text.strip().partition(' ')
    if kind not in TYPES:
        raise DescriptionError(
            where, 'unknown type "%s" (one of %s)' % (kind, ', '.join(TYPES)))
    return kind, value.strip()


def parse(path):
    device = Device(path)
    section = None
    table = None
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        where = '%s:%d' % (path, number)
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        header = re.fullmatch(r'\[\s*(\w+)(?:\s+(\S+))?\s*\]', line)
        if header:
            section, arg = header.group(1), header.group(2)
            if section == 'table':
                if not arg:
                    raise DescriptionError(where, '[table] needs a name')
                table = Table(arg, where)
                device.tables.append(table)
            elif section in ('device', 'names', 'scalars') and not arg:
                table = None
            else:
                raise DescriptionError(where, 'unknown section "%s"' % line)
            continue
        key, eq, value = line.partition('=')
        key, value = key.strip(), value.strip()
        if not eq or not key:
            raise DescriptionError(where, 'expected "key = value"')
        if section is None:
            raise DescriptionError(where, 'line outside a section')
        if section == 'device':
            if key in device.settings:
                raise DescriptionError(where, '"%s" given twice' % key)
            device.settings[key] = (value, where)
        elif section == 'names':
            if not NAME_REF.match(key) or '.' in key or not OID.match(value):
                raise DescriptionError(where, 'expected "name = numeric OID"')
            device.names[key] = value
        elif section == 'scalars':
            device.scalars.append((key,) + _typed(value, where) + (where,))
        elif key == 'rows':
            table.rows = _ranges(value, where)
        elif key == 'index':
            table.index = (value, where)
        else:
            over = re.fullmatch(r'(\S+)\[([^\]]*)\]', key)
            if over:
                rows = set(_ranges(over.group(2), where))
                table.overrides.setdefault(over.group(1), []).append(
                    (rows,) + _typed(value, where) + (where,))
            else:
                table.columns.append((key,) + _typed(value, where) + (where,))
    return device


def records(device):
    """All (oid tuple, tag, value) records of a device, sorted by OID."""
    out = {}

    def add(oid, tag, value, where):
        key = tuple(int(x) for x in oid.split('.'))
        if key in out:
            raise DescriptionError(where, 'object %s is given twice' % oid)
        out[key] = (tag, value)

    for key, kind, value, where in device.scalars:
        oid = device.resolve(key, where) + '.0'
        add(oid, *encode(kind, expand(value, None, where), where), where)

    for table in device.tables:
        if table.rows is None:
            raise DescriptionError(table.where, '[table %s] has no rows' % table.name)
        known = {key for key, _, _, _ in table.columns}
        for key, overrides in table.overrides.items():
            if key not in known:
                raise DescriptionError(overrides[0][3],
                                       'override of a column not in the table')
        for row in table.rows:
            if table.index:
                index = expand(table.index[0], row, table.index[1])
                if not re.fullmatch(r'[0-9]+(\.[0-9]+)*', index):
                    raise DescriptionError(table.index[1], 'bad index "%s"' % index)
            else:
                index = str(row)
            for key, kind, value, where in table.columns:
                for rows, okind, ovalue, owhere in table.overrides.get(key, []):
                    if row in rows:
                        kind, value, where = okind, ovalue, owhere
                oid = device.resolve(key, where) + '.' + index
                add(oid, *encode(kind, expand(value, row, where), where), where)
    return sorted(out.items())


def check_device(device, seen_addresses):
    name = device.setting('name')
    if not re.fullmatch(r'[A-Za-z0-9_-]+', name):
        raise DescriptionError(device.settings['name'][1], 'bad device name')
    where = device.settings.get('address', (None, device.path))[1]
    try:
        address = ipaddress.IPv4Address(device.setting('address'))
    except ValueError:
        raise DescriptionError(where, 'bad address')
    # The simulated network lives on loopback only.
    if not address.is_loopback:
        raise DescriptionError(where, 'address %s is not in 127.0.0.0/8' % address)
    if address in seen_addresses:
        raise DescriptionError(where, 'address %s is already used by %s'
                               % (address, seen_addresses[address]))
    seen_addresses[address] = name
    communities = [device.setting('read')]
    if 'write' in device.settings:
        communities.append(device.setting('write'))
    for community in communities:
        if not COMMUNITY.match(community) or community == 'index':
            raise DescriptionError(device.path, 'bad community "%s"' % community)
    if len(set(communities)) != len(communities):
        raise DescriptionError(device.path, 'read and write community are the same')
    for key in device.settings:
        if key not in ('name', 'address', 'read', 'write', 'writable', 'silent'):
            raise DescriptionError(device.settings[key][1],
                                   'unknown [device] key "%s"' % key)
    return name, str(address), communities


# --- writable objects ------------------------------------------------------
#
# A description's [device] key "writable" names MIB tables and scalars
# (mibs/*.mib) that take SETs. Their records leave the data file: one line
# OID|:hubset| in their place hands the subtree to the variation module
# sim/variation/hubset.py, which serves it from the device's state file
# (DATAFILE minus ".snmprec" plus ".hubset.json", written here): the objects'
# definitions, their rows as described and the two communities.

def writable_objects(device):
    if 'writable' not in device.settings:
        return []
    text, where = device.settings['writable']
    out = []
    for name in text.split():
        obj = mibs().get(name)
        if obj is None or obj.kind not in ('table', 'scalar'):
            raise DescriptionError(where, '"%s" is not a table or scalar of mibs/' % name)
        if obj.kind == 'scalar' and obj.access != 'read-write':
            raise DescriptionError(where, 'scalar "%s" is not writable' % name)
        if obj.kind == 'table' and not any(c.access == 'read-write'
                                           for c in mibread.columns_of(mibs(), name).values()):
            raise DescriptionError(where, 'table "%s" has no writable column' % name)
        out.append(obj)
    return out


def _syntax_json(obj):
    kind = {'INTEGER': 'integer', 'Integer32': 'integer', 'MacAddress': 'mac',
            'DisplayString': 'octets', 'OCTET STRING': 'octets', 'PhysAddress': 'octets',
            'IpAddress': 'ipaddress', 'OBJECT IDENTIFIER': 'oid', 'Counter': 'counter',
            'Counter32': 'counter', 'Gauge': 'gauge', 'Gauge32': 'gauge',
            'TimeTicks': 'ticks'}[obj.syntax]
    out = {'name': obj.name, 'syntax': kind, 'access': obj.access}
    if obj.low is not None:
        out['range'] = [obj.low, obj.high]
    elif kind == 'integer':
        out['range'] = [-2**31, 2**31 - 1]
    elif kind == 'octets':
        out['range'] = [0, 255]
    if obj.labels:
        out['labels'] = sorted(obj.labels.values())
        out['label_names'] = obj.labels
    return out


def _status_of(columns):
    """The row-status column of a table and how it works: q7 style
    create/delete/modify, q4 style valid/invalid, or none (rows stay)."""
    for number, col in sorted(columns.items()):
        names = set(col.labels)
        if col.access != 'read-write':
            continue
        if {'create', 'delete', 'modify'} <= names:
            return {'column': number, 'style': 'create', 'create': col.labels['create'],
                    'delete': col.labels['delete'], 'modify': col.labels['modify']}
        # valid/invalid alone (the RMON EntryStatus, with createRequest and
        # underCreation, is a plain value: no row made or removed)
        if names == {'valid', 'invalid'}:
            return {'column': number, 'style': 'valid', 'valid': col.labels['valid'],
                    'invalid': col.labels['invalid']}
    return None


def split_writable(device, recs, communities):
    """(records of the data file, state of the variation module or None)."""
    objs = writable_objects(device)
    if not objs:
        return recs, None
    state = {'read': communities[0], 'write': communities[1:],
             'objects': []}
    kept = []
    taken = [False] * len(recs)
    for obj in objs:
        entry = {'name': obj.name, 'kind': obj.kind, 'oid': list(obj.oid)}
        rows = {}
        if obj.kind == 'table':
            columns = mibread.columns_of(mibs(), obj.name)
            entry['columns'] = {str(n): _syntax_json(c) for n, c in sorted(columns.items())}
            index = []
            for name in obj.index:
                col = mibs()[name]
                part = {'name': name, 'syntax': 'mac' if col.syntax == 'MacAddress' else 'integer'}
                if col.table == obj.name:
                    part['column'] = col.column
                if part['syntax'] == 'integer':
                    part['range'] = [col.low if col.low is not None else 0,
                                     col.high if col.high is not None else 2**31 - 1]
                index.append(part)
            entry['index'] = index
            entry['status'] = _status_of(columns)
        else:
            entry['syntax'] = _syntax_json(obj)
        base = obj.oid + ((1,) if obj.kind == 'table' else ())
        for i, (oid, (tag, value)) in enumerate(recs):
            if oid[:len(base)] != base:
                continue
            taken[i] = True
            rest = oid[len(base):]
            if obj.kind == 'table':
                rows.setdefault('.'.join(map(str, rest[1:])), {})[str(rest[0])] = [tag, value]
            else:
                rows['0'] = [tag, value]
        entry['rows'] = rows
        state['objects'].append(entry)
        kept.append((obj.oid, (':hubset', '')))
    kept += [r for i, r in enumerate(recs) if not taken[i]]
    return sorted(kept), state


# --- silent objects ----------------------------------------------------------
#
# A description's [device] key "silent" names MIB tables and scalars
# (mibs/*.mib) that the agent never answers for, as an agent that hangs on a
# table: their records get the variation module sim/variation/mute.py, which
# drops every request that reaches them (no response at all).

def mute_silent(device, recs):
    if 'silent' not in device.settings:
        return recs
    text, where = device.settings['silent']
    bases = []
    for name in text.split():
        obj = mibs().get(name)
        if obj is None or obj.kind not in ('table', 'scalar'):
            raise DescriptionError(where, '"%s" is not a table or scalar of mibs/' % name)
        bases.append(obj.oid)
    out = []
    for oid, (tag, value) in recs:
        if any(oid[:len(b)] == b for b in bases):
            if ':' in tag:
                raise DescriptionError(where, 'a silent object\'s value cannot vary (%s)'
                                       % '.'.join(map(str, oid)))
            tag += ':mute'
        out.append((oid, (tag, value)))
    return out


def generate(out_dir, paths):
    plan = []
    seen = {}
    for path in paths:
        device = parse(path)
        name, address, communities = check_device(device, seen)
        recs, state = split_writable(device, mute_silent(device, records(device)), communities)
        plan.append((name, address, communities, recs, state))

    data = os.path.join(out_dir, 'data')
    if os.path.isdir(data):
        shutil.rmtree(data)
    os.makedirs(data)
    with open(os.path.join(out_dir, 'endpoints'), 'w', encoding='ascii') as ends:
        for k, (name, address, communities, recs, state) in enumerate(plan):
            file_name = '%s.%d.snmprec' % (UDP_DOMAIN, k)
            first = os.path.join(data, communities[0], file_name)
            os.makedirs(os.path.dirname(first), exist_ok=True)
            with open(first, 'w', encoding='ascii') as f:
                for oid, (tag, value) in recs:
                    f.write('%s|%s|%s\n' % ('.'.join(map(str, oid)), tag, value))
            if state is not None:
                with open(first[:-len('.snmprec')] + '.hubset.json', 'w', encoding='ascii') as f:
                    json.dump(dict(state, device=name, address=address), f, indent=1, sort_keys=True)
            for community in communities[1:]:
                link = os.path.join(data, community, file_name)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(os.path.join('..', communities[0], file_name), link)
            ends.write('%d %s %s\n' % (k, address, name))
            print('%s: %s, %d objects, communities %s'
                  % (name, address, len(recs), ' '.join(communities)))


# --- the simulated network, described once ---------------------------------
#
# A switch: its address and communities, bridge address, ports in one slot
# (speeds in Mbit/s, ports without link or administratively down), its VLAN
# domains (each a range of ports), the hubs whose agents its ports see, its
# trunk to a second switch, the configuration changes of its domains and its
# RMON traffic matrices. The forwarding table holds `stations` stations
# 02:32:47:00:hh:ll: station s sits on port (s - 1) % 18 + 1 for s up to
# 540, the others behind the uplinks; stations 1-18 are the nodes shown on
# ports 1-18; `extra_stations` (address, port) follow them. The ifTable
# traffic of the ports `flow_ports` is the sum of the conversations `flows`
# that cross them. Later devices (the hubs' own agents) join NETWORK.

class Hub:
    def __init__(self, port, agent, mac, local=True, segid=None):
        self.port, self.agent, self.mac, self.local = port, agent, mac, local
        self.segid = segid   # the topology row's segment id; default slot and port


class Trunk:
    def __init__(self, peer_bridge, links):
        self.peer_bridge = peer_bridge   # the second switch's bridge address
        self.links = links               # [(our port, its port)]


class Matrix:
    """An RMON matrix control entry on a port and the source-destination
    pairs it saw: every ordered pair of the stations listed, source order
    first, cut to the first `pairs`; or the conversations `flows`."""
    def __init__(self, index, port, stations, pairs, flows=None):
        self.index, self.port, self.stations, self.pairs = index, port, stations, pairs
        self.flows = flows
        if flows is not None:
            self.pairs = len(flows)


class Switch:
    def __init__(self, **kw):
        self.__dict__.update(kw)

    def domain_of(self, port):
        for domain, ports in sorted(self.domains.items()):
            if port in ports:
                return domain
        return 0


def _stations_on(port, count):
    return [s for s in range(1, 541) if (s - 1) % 18 + 1 == port][:count]


def _mac(s, mac3=0):
    return '02:32:47:%02x:%02x:%02x' % (mac3, s // 256, s % 256)


class Flow:
    """A conversation of two stations (switch24's station numbers, or MAC
    addresses) at a steady utilisation of a 10 Mbit/s segment in percent:
    util x 12500 octets a second (8e-5 % an octet a second) in packets of
    250 octets; its counters stand at 100 s of that when the responder
    starts."""
    def __init__(self, src, dst, util):
        self.src, self.dst, self.util = src, dst, util
        self.octet_rate = round(util * 12500)
        self.pkt_rate = self.octet_rate // 250

    def macs(self):
        return tuple(_mac(x) if isinstance(x, int) else x for x in (self.src, self.dst))

    def counters(self):
        """(packets, packet rate, octets, octet rate) as matrix_page takes them."""
        return self.pkt_rate * 100, self.pkt_rate, self.octet_rate * 100, self.octet_rate


# The maker's own device on the segment of switch24's port 3 (its vendor
# prefix 0A:1B:2C; load balancing never moves it).
MAKER_DEVICE = '0a:1b:2c:00:00:01'

# Domain 1's traffic (switch24's ports 1-12): the hubs on ports 3 and 9.
# On port 3's segment (hub21) stations 21, 39, 57 and 111 and the maker's
# device; on port 9's (hub22) stations 27, 45 and 99; station 1 on port 1,
# which has no hub. Stations 21 and 39 talk mostly with stations behind
# port 9, and so does the maker's device. Each hub's matrix sees the
# conversations that touch its segment; the switch's ports 3 and 9 carry
# those that cross them (their ifTable octets and packets).
DOMAIN1_FLOWS = [
    Flow(1, 57, 4.0), Flow(21, 27, 4.0), Flow(21, 57, 2.0), Flow(39, 45, 3.5), Flow(39, 111, 1.0),
    Flow(45, 39, 0.5), Flow(57, 1, 5.0), Flow(57, 111, 3.0), Flow(27, 99, 1.0), Flow(MAKER_DEVICE, 99, 2.0),
]


def _flows_on(port, flows):
    """The flows that touch the segment of a port of switch24, in the order
    of a matrix (source, then destination)."""
    def on(x):
        return _port_of_station(x) == port
    return sorted((f for f in flows if on(f.src) or on(f.dst)),
                  key=lambda f: tuple(bytes.fromhex(m.replace(':', '')) for m in f.macs()))


def _port_of_station(x):
    if isinstance(x, int):
        return (x - 1) % 18 + 1
    return 3 if x == MAKER_DEVICE else 0


NETWORK = [
    Switch(
        name='switch24', address='127.0.0.11', read='public', write='private',
        descr='Corvan SW-2400 Ethernet switch, 24 ports, software 2.1.0',
        sysname='sw24-lab', location='Lab, rack 2, unit 14',
        bridge='02:32:47:01:00:00', slot=1, ports=24, stations=600, access=18, mac3=0,
        uplinks=range(21, 25), nolink=[19], admin_down=[20],
        domains={1: range(1, 13), 2: range(13, 25)},
        # The domains' names; domains 3 to 6 have no ports yet (six in all,
        # one more than a community graph has room for).
        domain_names={1: 'engineering', 2: 'production', 3: 'spare', 4: 'lab', 5: 'voice', 6: 'guest'},
        # Three hubs on the segments of ports 3, 9 and 15; the uplink port 21
        # sees a fourth one further away.
        hubs=[Hub(3, '127.0.0.21', '02:32:47:03:00:01'),
              Hub(9, '127.0.0.22', '02:32:47:03:00:02'),
              Hub(15, '127.0.0.23', '02:32:47:03:00:03'),
              Hub(21, '127.0.0.24', '02:32:47:03:00:04', local=False)],
        trunk=Trunk('02:32:47:02:00:00', [(23, 23), (24, 24)]),
        # Configuration changes of each domain: count and sysUpTime of the last.
        domain_changes={1: (3, 360000), 2: (7, 720000), 3: (0, 0), 4: (0, 0), 5: (0, 0), 6: (0, 0)},
        # Domain 1's matrix on the hub port 3 saw the conversations of that
        # segment (one page); domain 2's on port 15 saw 840 (twenty full pages).
        matrices=[Matrix(1, 3, [], 0, flows=_flows_on(3, DOMAIN1_FLOWS)),
                  Matrix(2, 15, _stations_on(15, 30), 840)],
        # The crossing conversations give ports 3 and 9 their traffic.
        flows=DOMAIN1_FLOWS, flow_ports=[3, 9],
        # Stations beyond the numbered ones: address and port.
        extra_stations=[(MAKER_DEVICE, 3)],
        # The other switches of domain 2, as this switch's configuration
        # lists them after its own ports: bridge address, slot, ports, agent.
        peers={2: [('02:32:47:02:00:00', 1, [5, 6, 7, 8], '127.0.0.14'),
                   ('02:32:47:05:00:00', 1, [1, 2, 3, 4], '127.0.0.15')]},
    ),
]

MATRIX_RECORD = 24       # bytes of one packed record
MATRIX_PAGE = 42         # records of a full page (1008 bytes)


def _pairs(m):
    out = []
    for a in m.stations:
        for b in m.stations:
            if a != b and len(out) < m.pairs:
                out.append((a, b))
    return out


def pair_traffic(a, b):
    """Packets and octets of the pair of stations a -> b when the responder
    starts."""
    pkts = (a * 7 + b * 3) % 1000 + 1
    return pkts, pkts * 64 + (a + b) % 512


def pair_rates(a, b):
    """Packets and octets a second of the pair of stations a -> b: 1 to 4
    packets of 64 octets."""
    pkts = (a * 5 + b * 3) % 4 + 1
    return pkts, pkts * 64


def _counters(start, rates):
    """(packets, packet rate, octets, octet rate) of a pair."""
    return start[0], rates[0], start[1], rates[1]


def _row(name, index, values):
    """One row of a table, as a [table] section of its own."""
    lines = ['[table %s]' % name, 'rows  = 1', 'index = %s' % index]
    lines += ['%s = %s' % kv for kv in values]
    return '\n'.join(lines) + '\n'


def _span(ports):
    return '%d..%d' % (ports[0], ports[-1])


SWITCH_HEAD = """\
# Generated by sim/gen.py --devices from its NETWORK description; edit that,
# not this file. The format is described in sim/README.md.
#
# A {n}-port Ethernet switch (a transparent bridge): ports 1-{acc} at 10 Mbit/s,
# port {nolink} without link, port {admin} administratively down, ports {up} at
# 100 Mbit/s towards the rest of the network. Its forwarding table holds {st}
# stations ({per} on each of ports 1-{acc}, {behind} behind the uplinks), long enough for
# table walks that take many requests.

[device]
name     = {name}
address  = {address}
read     = {read}
write    = {write}
# A reconfiguration sets the time of a domain's last change.
writable = swDomainTable
{silent}
[scalars]
sysDescr    = string {descr}
sysObjectID = oid {objid}
# Up 12 hours when the simulator starts, then counting in hundredths of a second.
sysUpTime   = ticks 4320000 grows 100/s
sysContact  = string Network operations <noc@example.net>
sysName     = string {sysname}
sysLocation = string {location}
# 2: datalink/subnetwork layer (a bridge).
sysServices = integer 2
ifNumber    = integer {n}

# Rates are octets or packets per second of real time since the simulator
# started; ports {down} carry no traffic.
[table ifTable]
rows              = 1..{n}
ifIndex           = integer {{i}}
ifDescr           = string Ethernet port {{i}}
ifType            = integer 6
ifMtu             = integer 1500
ifSpeed           = gauge 10000000
ifSpeed[{up}]   = gauge 100000000
ifPhysAddress     = hex 02:32:47:01:00:{{i:02x}}
ifAdminStatus     = integer 1
ifAdminStatus[{admin}] = integer 2
ifOperStatus      = integer 1
ifOperStatus[{down}] = integer 2
ifLastChange      = ticks {{1500 + i * 7}}
ifInOctets        = counter {{i * 100000}} grows {{(i % 6 + 1) * 15000}}/s
ifInOctets[{down}] = counter {{i * 100000}}
ifInOctets[{up}] = counter {{i * 1000000}} grows {{(i - {upb}) * 150000}}/s
ifInUcastPkts     = counter {{i * 200}} grows {{(i % 6 + 1) * 30}}/s
ifInUcastPkts[{down}] = counter {{i * 200}}
ifInUcastPkts[{up}] = counter {{i * 2000}} grows {{(i - {upb}) * 300}}/s
ifInNUcastPkts    = counter {{i * 10}} grows {{i % 3 + 1}}/s
ifInNUcastPkts[{down}] = counter {{i * 10}}
ifInDiscards      = counter 0
ifInErrors        = counter {{i % 4}}
ifInErrors[3,9,15] = counter {{i % 4}} grows {{i // 3 + 2}}/s
ifInUnknownProtos = counter 0
ifOutOctets       = counter {{i * 120000}} grows {{(i % 4 + 1) * 20000}}/s
ifOutOctets[{down}] = counter {{i * 120000}}
ifOutOctets[{up}] = counter {{i * 1200000}} grows {{({upe} - i) * 120000}}/s
ifOutUcastPkts    = counter {{i * 240}} grows {{(i % 4 + 1) * 40}}/s
ifOutUcastPkts[{down}] = counter {{i * 240}}
ifOutUcastPkts[{up}] = counter {{i * 2400}} grows {{({upe} - i) * 240}}/s
ifOutNUcastPkts   = counter {{i * 12}} grows 2/s
ifOutNUcastPkts[{down}] = counter {{i * 12}}
ifOutDiscards     = counter 0
ifOutErrors       = counter 0
ifOutQLen         = gauge 0
ifSpecific        = oid 0.0
{port_rates}
[scalars]
dot1dBaseBridgeAddress      = hex {bridge}
dot1dBaseNumPorts           = integer {n}
# 2: transparent-only.
dot1dBaseType               = integer 2
dot1dTpLearnedEntryDiscards = counter 0
dot1dTpAgingTime            = integer 300

[table dot1dBasePortTable]
rows                               = 1..{n}
dot1dBasePort                      = integer {{i}}
dot1dBasePortIfIndex               = integer {{i}}
dot1dBasePortCircuit               = oid 0.0
dot1dBasePortDelayExceededDiscards = counter 0
dot1dBasePortMtuExceededDiscards   = counter 0

# Stations 02:32:47:{m3}:hh:ll; the row index is the address itself.
# 3: learned.
[table dot1dTpFdbTable]
rows                      = 1..{st}
index                     = 2.50.71.{m3d}.{{i // 256}}.{{i % 256}}
dot1dTpFdbAddress         = hex 02:32:47:{m3}:{{i // 256:02x}}:{{i % 256:02x}}
dot1dTpFdbPort            = integer {{(i - 1) % {acc} + 1}}
dot1dTpFdbPort[{up1}..{st}]  = integer {{(i - {up1}) % {nup} + {up0}}}
dot1dTpFdbStatus          = integer 3
{extra_fdb}
# --- the switch's own tables (mibs/switch.mib) ---------------------------------
# Slot {slot} holds the {n} ports. VLAN domains: {domains}. Hubs: {hubs}.
# The trunk to the switch {peer}: ports {trunk}. The stations of the
# forwarding table are the nodes shown on their ports. One section a row.
[names]
swTopoEntry        = 1.3.6.1.4.1.32473.1.2.1.1
swTopoBaseEntry    = 1.3.6.1.4.1.32473.1.2.2.1
swPortCfgEntry     = 1.3.6.1.4.1.32473.1.2.3.1
swShowNodesEntry   = 1.3.6.1.4.1.32473.1.2.4.1
swDomainEntry      = 1.3.6.1.4.1.32473.1.2.5.1
swTrunkEntry       = 1.3.6.1.4.1.32473.1.2.6.1
swMatrixBulkEntry  = 1.3.6.1.4.1.32473.1.2.7.1
swDomCfgEntry      = 1.3.6.1.4.1.32473.1.2.8.1
swDomMemberEntry   = 1.3.6.1.4.1.32473.1.2.9.1
swAgentEntry       = 1.3.6.1.4.1.32473.1.2.10.1
matrixControlEntry = 1.3.6.1.2.1.16.6.1.1
"""


def _per_port(sw):
    """Stations of the forwarding table on each access port (the first
    access x this many; the rest are behind the uplinks)."""
    return getattr(sw, 'per_port', 30)


def _port_rates(sw):
    """ifTable rows of the ports whose traffic is the sum of the flows that
    cross them: in, the octets and packets of its segment's stations to
    stations elsewhere; out, those towards them."""
    lines = []
    for p in getattr(sw, 'flow_ports', ()):
        def on(x):
            return _port_of_station(x) == p
        into = [f for f in sw.flows if on(f.src) and not on(f.dst)]
        out_of = [f for f in sw.flows if on(f.dst) and not on(f.src)]
        lines.append('# Port %d: the conversations that cross it, %s in and %s out.\n' % (
            p, ', '.join('%s -> %s' % (f.src, f.dst) for f in into) or 'none',
            ', '.join('%s -> %s' % (f.src, f.dst) for f in out_of) or 'none'))
        for column, flows, base, rate in (('ifInOctets', into, 100000, 'octet_rate'),
                                          ('ifOutOctets', out_of, 120000, 'octet_rate'),
                                          ('ifInUcastPkts', into, 200, 'pkt_rate'),
                                          ('ifOutUcastPkts', out_of, 240, 'pkt_rate')):
            total = sum(getattr(f, rate) for f in flows)
            lines.append('%s[%d] = counter %d%s\n' % (column, p, p * base,
                                                     ' grows %d/s' % total if total else ''))
    return ''.join(lines)


def _extra_fdb(sw):
    """Forwarding table rows of the stations beyond the numbered ones."""
    extra = getattr(sw, 'extra_stations', ())
    if not extra:
        return ''
    return '# Beyond them: %s.\n' % ', '.join('%s on port %d' % e for e in extra) + ''.join(_row('dot1dTpFdbTable', _mac_index(mac), [
        ('dot1dTpFdbAddress', 'hex ' + mac),
        ('dot1dTpFdbPort', 'integer %d' % port),
        ('dot1dTpFdbStatus', 'integer 3')]) for mac, port in extra)


def describe_switch(sw):
    down = sw.nolink + sw.admin_down
    trunk_ports = [a for a, _ in sw.trunk.links]
    out = [SWITCH_HEAD.format(
        n=sw.ports, st=sw.stations, name=sw.name, address=sw.address, read=sw.read, write=sw.write,
        descr=sw.descr, sysname=sw.sysname, location=sw.location, bridge=sw.bridge, slot=sw.slot,
        nolink=','.join(map(str, sw.nolink)), admin=','.join(map(str, sw.admin_down)),
        up=_span(sw.uplinks), down=','.join(map(str, down)),
        domains='; '.join('%d on ports %d-%d' % (k, v[0], v[-1]) for k, v in sorted(sw.domains.items())),
        hubs=', '.join('%s on port %d%s' % (h.agent, h.port, '' if h.local else ' (further away)')
                       for h in sw.hubs),
        peer=sw.trunk.peer_bridge, trunk=', '.join(str(a) for a in trunk_ports),
        objid=getattr(sw, 'objid', '1.3.6.1.4.1.32473.1.1'),
        acc=sw.access, m3='%02x' % sw.mac3, m3d=sw.mac3, up1=sw.access * _per_port(sw) + 1,
        per=_per_port(sw), behind=sw.stations - sw.access * _per_port(sw),
        nup=len(sw.uplinks), up0=sw.uplinks[0], upb=sw.uplinks[0] - 1, upe=sw.uplinks[-1] + 1,
        port_rates=_port_rates(sw), extra_fdb=_extra_fdb(sw),
        silent=('# It never answers for these tables (an agent that hangs on them).\n'
                'silent   = %s\n' % ' '.join(sw.silent) if getattr(sw, 'silent', ()) else ''))]

    def topo(table, entry, hubs):
        seen = {}
        for h in hubs:
            seen[h.port] = seen.get(h.port, 0) + 1
            out.append(_row(table, '%d.%d.%d' % (sw.slot, h.port, seen[h.port]), [
                (entry + '.1', 'integer %d' % sw.slot),
                (entry + '.2', 'integer %d' % h.port),
                (entry + '.3', 'integer %d' % seen[h.port]),
                (entry + '.4', 'ipaddress ' + h.agent),
                (entry + '.5', 'hex ' + h.mac),
                (entry + '.6', 'integer %d' % (1 if h.local else 0)),
                (entry + '.7', 'integer %d' % (h.segid if h.segid is not None
                                               else (sw.slot << 8) + h.port)),
                (entry + '.8', 'ipaddress ' + h.agent)]))

    out.append('# Topology: the agent each hub port sees; segment id: slot in bits 8-15,\n'
               '# port in bits 0-7.\n')
    topo('swTopoTable', 'swTopoEntry', sw.hubs)
    out.append("# Topology of the base segments: the hubs on the ports' own segments.\n")
    topo('swTopoBaseTable', 'swTopoBaseEntry', [h for h in sw.hubs if h.local])

    out.append('# Port configuration: the domain; Part 1 enabled; LinkStatus 1 up, 2 down;\n'
               '# Media 2 twisted pair, 3 fibre; Link 1 access, 2 trunk; Speed in Mbit/s;\n'
               '# IfIndex the port\'s row of ifTable.\n')
    for p in range(1, sw.ports + 1):
        out.append(_row('swPortCfgTable', '%d.%d' % (sw.slot, p), [
            ('swPortCfgEntry.1', 'integer %d' % sw.slot),
            ('swPortCfgEntry.2', 'integer %d' % p),
            ('swPortCfgEntry.3', 'integer %d' % sw.domain_of(p)),
            ('swPortCfgEntry.4', 'integer 1'),
            ('swPortCfgEntry.5', 'integer %d' % (2 if p in down else 1)),
            ('swPortCfgEntry.6', 'integer %d' % (3 if p in sw.uplinks else 2)),
            ('swPortCfgEntry.7', 'integer %d' % (2 if p in trunk_ports else 1)),
            ('swPortCfgEntry.8', 'integer %d' % (100 if p in sw.uplinks else 10)),
            ('swPortCfgEntry.9', 'integer %d' % p)]))

    out.append('# Nodes on the ports: the stations of the forwarding table, each on its\n'
               '# port, learnt, a DTE, authorised.\n')
    up1 = sw.access * _per_port(sw) + 1
    for s in range(1, sw.stations + 1):
        port = (s - 1) % sw.access + 1 if s < up1 else (s - up1) % len(sw.uplinks) + sw.uplinks[0]
        out.append(_row('swShowNodesTable', '%d.%d.2.50.71.%d.%d.%d' % (sw.slot, port, sw.mac3, s // 256, s % 256), [
            ('swShowNodesEntry.1', 'hex ' + _mac(s, sw.mac3)),
            ('swShowNodesEntry.2', 'integer %d' % sw.slot),
            ('swShowNodesEntry.3', 'integer %d' % port),
            ('swShowNodesEntry.4', 'integer 1'),
            ('swShowNodesEntry.5', 'integer 0'),
            ('swShowNodesEntry.6', 'integer 0'),
            ('swShowNodesEntry.7', 'integer 1')]))

    for mac, port in getattr(sw, 'extra_stations', ()):
        out.append(_row('swShowNodesTable', '%d.%d.%s' % (sw.slot, port, _mac_index(mac)), [
            ('swShowNodesEntry.1', 'hex ' + mac),
            ('swShowNodesEntry.2', 'integer %d' % sw.slot),
            ('swShowNodesEntry.3', 'integer %d' % port),
            ('swShowNodesEntry.4', 'integer 1'),
            ('swShowNodesEntry.5', 'integer 0'),
            ('swShowNodesEntry.6', 'integer 0'),
            ('swShowNodesEntry.7', 'integer 1')]))

    out.append('# Configuration changes of each domain: count, sysUpTime of the last.\n')
    for domain, (count, last) in sorted(sw.domain_changes.items()):
        out.append(_row('swDomainTable', '%d' % domain, [
            ('swDomainEntry.1', 'integer %d' % domain),
            ('swDomainEntry.2', 'counter %d' % count),
            ('swDomainEntry.3', 'ticks %d' % last)]))

    lsid = 'hex %s:00:00' % sw.bridge
    out.append('# The domains: id, name, number of ports (as the port configuration has them).\n')
    for domain, name in sorted(sw.domain_names.items()):
        out.append(_row('swDomCfgTable', '%d' % domain, [
            ('swDomCfgEntry.1', 'integer %d' % domain),
            ('swDomCfgEntry.2', 'string ' + name),
            ('swDomCfgEntry.3', 'integer %d' % (len(sw.domains.get(domain, ())) +
                                                sum(len(p[2]) for p in sw.peers.get(domain, ()))))]))
    out.append("# The domains' ports: domain, switch identifier, slot, port.\n")
    for domain, ports in sorted(sw.domains.items()):
        for p in ports:
            out.append(_row('swDomMemberTable', '%d.%d.%d' % (domain, sw.slot, p), [
                ('swDomMemberEntry.1', 'integer %d' % domain),
                ('swDomMemberEntry.2', lsid),
                ('swDomMemberEntry.3', 'integer %d' % sw.slot),
                ('swDomMemberEntry.4', 'integer %d' % p)]))
        # The peers' ports, indexed below this switch's own slot numbers.
        for k, (bridge, slot, ports, _) in enumerate(sw.peers.get(domain, ()), 1):
            for p in ports:
                out.append(_row('swDomMemberTable', '%d.%d.%d' % (domain, 100 * k + slot, p), [
                    ('swDomMemberEntry.1', 'integer %d' % domain),
                    ('swDomMemberEntry.2', 'hex %s:00:00' % bridge),
                    ('swDomMemberEntry.3', 'integer %d' % slot),
                    ('swDomMemberEntry.4', 'integer %d' % p)]))
    out.append("# The agents: the switch's own management agent (kind 2), then the other\n"
               "# switches' agents (kind 1).\n")
    out.append(_row('swAgentTable', '1', [
        ('swAgentEntry.1', 'integer 1'),
        ('swAgentEntry.2', lsid),
        ('swAgentEntry.3', 'ipaddress ' + sw.address),
        ('swAgentEntry.4', 'integer 2')]))
    peers = [p for d in sorted(sw.peers) for p in sw.peers[d]]
    for k, (bridge, _, _, agent) in enumerate(peers, 2):
        out.append(_row('swAgentTable', '%d' % k, [
            ('swAgentEntry.1', 'integer %d' % k),
            ('swAgentEntry.2', 'hex %s:00:00' % bridge),
            ('swAgentEntry.3', 'ipaddress ' + agent),
            ('swAgentEntry.4', 'integer 1')]))

    out.append('# The trunk links (forwarding); a switch identifier is its bridge address\n'
               '# and two zero bytes.\n')
    for k, (ours, theirs) in enumerate(sw.trunk.links, 1):
        out.append(_row('swTrunkTable', '%d' % k, [
            ('swTrunkEntry.1', 'integer %d' % k),
            ('swTrunkEntry.2', 'hex %s:00:00' % sw.bridge),
            ('swTrunkEntry.3', 'integer %d' % sw.slot),
            ('swTrunkEntry.4', 'integer %d' % ours),
            ('swTrunkEntry.5', 'hex %s:00:00' % sw.trunk.peer_bridge),
            ('swTrunkEntry.6', 'integer %d' % sw.slot),
            ('swTrunkEntry.7', 'integer %d' % theirs),
            ('swTrunkEntry.8', 'integer 1')]))

    out.append('# RMON matrix control entries (valid), each on the port whose traffic it sees;\n'
               '# the table size is the number of pairs.\n')
    for m in sw.matrices:
        out.append(_row('matrixControlTable', '%d' % m.index, [
            ('matrixControlEntry.1', 'integer %d' % m.index),
            ('matrixControlEntry.2', 'oid 1.3.6.1.2.1.2.2.1.1.%d' % m.port),
            ('matrixControlEntry.3', 'integer %d' % m.pairs),
            ('matrixControlEntry.4', 'ticks 0'),
            ('matrixControlEntry.5', 'string monitor'),
            ('matrixControlEntry.6', 'integer 1')]))

    out.append('# The source-destination matrices in pages of at most %d records of %d\n'
               '# bytes: source (6), destination (6), packets (4), octets (4), page number\n'
               '# (4, from 1), numbers most significant byte first.\n' % (MATRIX_PAGE, MATRIX_RECORD))
    for m in sw.matrices:
        if m.flows is not None:
            all_records = [f.macs() + f.counters() for f in m.flows]
        else:
            all_records = [(_mac(a), _mac(b)) + _counters(pair_traffic(a, b), pair_rates(a, b))
                           for a, b in _pairs(m)]
        for page in range(1, (len(all_records) + MATRIX_PAGE - 1) // MATRIX_PAGE + 1):
            records = all_records[(page - 1) * MATRIX_PAGE:page * MATRIX_PAGE]
            out.append(_row('swMatrixBulkTable', '%d.%d' % (m.index, page), [
                ('swMatrixBulkEntry.1', 'integer %d' % m.index),
                ('swMatrixBulkEntry.2', 'integer %d' % page),
                ('swMatrixBulkEntry.3', matrix_page(page, records))]))
    if getattr(sw, 'boards', None):
        out.append("# The M3X switch's chassis: its type, its ports on hub segments.\n"
                   "[scalars]\nq7ChasType = oid %s\n" % sw.chassis)
        out += _chassis_rows(sw)
    return '\n'.join(out)


# --- the hubs behind the switch's ports ---------------------------------------
#
# A hub's chassis (mibs/chassis.mib): boards in slots, each with the board
# type key of the chassis database (etc/concdb.ini), the port groups of the
# slots and the segment each lies on, the named segments (a negative number
# is local to a group of slots: slot // encode factor, a factor of 0 taken as
# 1) and the agents on the boards. Its port security (mibs/q7hub.mib,
# mibs/q4hub.mib) names only stations that the switch's forwarding table has
# on the port the hub hangs on: station n of a hub is the n-th station of
# that port.

class Board:
    def __init__(self, slot, key, name, ports, group=1, kind=3, sub=0, agent=0, seg_class=2):
        self.__dict__.update(slot=slot, key=key, name=name, ports=ports, group=group, kind=kind,
                             sub=sub, agent=agent, seg_class=seg_class)


class Hub7:
    """A q7 hub. auth: (slot, port, (security type, learn, hard action, soft
    action), configured MAC station or 0, status MAC station or 0); nodes:
    (segment type, segment, slot, port, station, 1 allowed / 2 not);
    shown: (slot, port, station)."""
    family = 'q7'

    def __init__(self, **kw):
        self.__dict__.update(kw)


class Hub4:
    """A q4 hub. boards_auth: slot -> (status, action); ports_auth: (slot,
    port) -> (status, action, learn, transmit security) for the ports that
    differ from `port_default` (a board without host-based security:
    `port_plain`); nodes: (station, slot, port); shown: (slot, port,
    station)."""
    family = 'q4'

    def __init__(self, **kw):
        self.__dict__.update(kw)


class HubMatrix:
    """A hub's RMON matrix control entry: its index, the ifIndex it watches,
    its status (1 valid, 4 invalid) and every ordered pair of the stations
    listed (station numbers of switch24, or (station, mac3) of another
    switch), source order first, cut to the first `pairs`."""
    def __init__(self, index, source, status, stations, pairs, page=None, restart=False, flows=None):
        self.index, self.source, self.status = index, source, status
        self.stations, self.pairs = stations, pairs
        # Or the conversations it saw (Flow), in matrix order.
        self.flows = flows
        # Records of a page (default MATRIX_PAGE); `restart`: an agent whose
        # pages start over from the first pair after the first page.
        self.page, self.restart = page or MATRIX_PAGE, restart

    def macs(self):
        return [_mac(*s) if isinstance(s, tuple) else _mac(s) for s in self.stations]


# Board type keys of the chassis database (etc/concdb.ini seeds them).
KEY_Q7_AGENT, KEY_Q7_E12HS, KEY_Q7_E24, KEY_Q7_UNKNOWN = 0x7101, 0x7201, 0x7202, 0x72EE
KEY_Q4_AGENT, KEY_Q4_E16HS, KEY_Q4_E8 = 0x4101, 0x4201, 0x4202

HUBS = [
    Hub7(name='hub21', address='127.0.0.21', read='public', write='private', switch_port=3,
         descr='Corvan Q7-1200 chassis hub, 12 slots, agent 3.2',
         sysname='q7-hub21', location='Lab, rack 2, unit 20',
         chassis='1.3.6.1.4.1.32473.2.9.10.12', groups={1: 1, 2: 2, 3: 4}, part_time=60,
         boards=[Board(1, KEY_Q7_AGENT, 'Q7-MGT agent', 1, agent=1),
                 Board(2, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(3, KEY_Q7_E24, 'Q7-E24', 24),
                 Board(3, KEY_Q7_E24, 'Q7-E24 upper', 12, group=2, sub=1),
                 Board(4, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(5, KEY_Q7_UNKNOWN, 'Q7-X100', 8),
                 Board(6, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(8, KEY_Q7_E24, 'Q7-E24', 24),
                 Board(12, 0, 'Power supply', 0, group=0, kind=4)],
         port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFFF), (3, 1, 1, 0xFFF), (3, 2, 2, 0xFFF000),
                      (4, 1, -1, 0xFFF), (5, 1, 2, 0xFF), (6, 1, 2, 0xFFF), (8, 1, -1, 0xFFFFFF)],
         segments=[(2, 1, 0, 'Ethernet 1'), (2, 2, 0, 'Ethernet 2'),
                   (2, -1, 4, 'Local slots 4-7'), (2, -1, 8, 'Local slots 8-11'),
                   (3, 3, 0, 'Token Ring 3')],
         agents=[(1, 1, '127.0.0.21')],
         auth=[(2, 0, (5, 5, 4, 2), 0, 0),          # id 11, the whole slot
               (2, 3, (5, 3, 4, 2), 2, 3),          # id 15, single MAC; status differs
               (3, 5, (3, 1, 1, 2), 0, 0),          # id 3, on a board without host security
               (4, 0, (1, 1, 1, 1), 0, 0),          # id 1
               (6, 2, (2, 1, 1, 1), 0, 0)],         # no secure type has these values
         nodes=[(1, 1, 2, 3, 2, 1), (1, 1, 2, 0, 4, 2), (2, 1, 4, 1, 5, 1), (1, 2, 6, 2, 6, 1)],
         # The maker's device on slot 2 port 5.
         shown=[(2, 3, 2), (2, 3, 3), (3, 5, 4), (4, 1, 5), (6, 2, 6), (3, 7, 7), (2, 5, MAKER_DEVICE)],
         # the status each place reports (else 1 without security, 2 secure)
         statuses={(2, 0): 2, (2, 3): 3, (3, 5): 4, (4, 0): 5, (6, 2): 6},
         topo=[(2, 1, '127.0.0.11', 1, 0x0103)],
         # The conversations of its segment (domain 1's DOMAIN1_FLOWS).
         matrix=HubMatrix(1, 1, 1, [], 0, flows=_flows_on(3, DOMAIN1_FLOWS))),
    Hub4(name='hub22', address='127.0.0.22', read='public', write='private', switch_port=9,
         descr='Corvan Q4-800 Ethernet hub, 8 slots, agent 1.4',
         sysname='q4-hub22', location='Lab, rack 3, unit 2',
         chassis_type=8, backplane=2,
         boards=[Board(1, KEY_Q4_AGENT, 'Q4-MGT agent', 1, agent=1),
                 Board(2, KEY_Q4_E16HS, 'Q4-E16HS', 16),
                 Board(3, KEY_Q4_E8, 'Q4-E8', 8),
                 Board(4, KEY_Q4_E16HS, 'Q4-E16HS', 16)],
         port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFFFF), (3, 1, 2, 0xFF), (4, 1, 1, 0xFFFF)],
         segments=[(2, 1, 0, 'Ethernet 1'), (2, 2, 0, 'Ethernet 2')],
         agents=[(1, 1, '127.0.0.22')],
         host_secure=[2, 4],
         boards_auth={2: (2, 3), 3: (3, 2), 4: (3, 2)},
         # on(2)/off(3), noAction(2)..sendTrapPartition(5), other(1)..oneShotLearn(4)
         port_default=(3, 2, 2, 3), port_plain=(3, 2, 1, 1),
         ports_auth={(2, 1): (2, 2, 2, 3), (2, 2): (2, 2, 3, 2), (2, 5): (2, 4, 4, 2),
                     (3, 4): (2, 3, 1, 1)},
         nodes=[(2, 2, 1), (3, 2, 2), (4, 4, 0)],
         shown=[(2, 1, 2), (2, 2, 3), (3, 4, 5), (4, 3, 6)],
         topo=[(2, 1, '127.0.0.11', 1, 0), (2, 1, '127.0.0.21', 0, 0x0103)],
         # The conversations of its segment in a page of at most six records,
         # which starts over as a second page.
         matrix=HubMatrix(1, 1, 1, [], 0, page=6, restart=True, flows=_flows_on(9, DOMAIN1_FLOWS))),
    Hub7(name='hub23', address='127.0.0.23', read='public', write='private', switch_port=15,
         descr='Corvan Q7-600 chassis hub, 6 slots, agent 3.1',
         sysname='q7-hub23', location='Lab, rack 4, unit 8',
         chassis='1.3.6.1.4.1.32473.2.9.10.6', groups={1: 1, 3: 0}, part_time=0,
         boards=[Board(1, KEY_Q7_AGENT, 'Q7-MGT agent', 1, agent=1),
                 Board(2, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(3, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(4, KEY_Q7_E24, 'Q7-E24', 24)],
         port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFFF), (3, 1, -1, 0xFFF), (4, 1, 1, 0xFFFFFF)],
         segments=[(2, 1, 0, 'Ethernet 1'), (2, -1, 3, 'Local slot 3')],
         agents=[(1, 1, '127.0.0.23')],
         auth=[(3, 0, (4, 4, 5, 2), 0, 0),          # id 7
               (2, 4, (2, 4, 5, 2), 0, 0)],         # id 2
         nodes=[(2, 1, 3, 1, 2, 2), (1, 1, 2, 4, 3, 1)],
         # Also the switch16 stations of its port 5 and one behind switch16's
         # uplink: one alone here, one with another node, one row three times.
         shown=[(2, 4, 3), (3, 1, 2), (4, 9, 4), (3, 4, _mac(361, 2)), (3, 4, _mac(17, 2)),
                (3, 6, _mac(29, 2)), (3, 6, _mac(29, 2)), (3, 6, _mac(29, 2))],
         topo=[(2, 1, '127.0.0.11', 1, 0x010F), (3, 2, '127.0.0.14', 1, 0x0105)],
         matrix=HubMatrix(1, 1, 1, _stations_on(15, 30), 840)),
]
NETWORK += HUBS

# The other switches of domain 2 and the hubs on their ports. The 16-port
# switch is switch24's trunk peer; the M3X switch carries a chassis whose
# port groups put its domain ports on hub segments 12 and 13, and its
# topology names the hub behind port 1 with segment id 600000 + 12.
KEY_TMX = 0x7301
NETWORK += [
    Switch(
        name='switch16', address='127.0.0.14', read='public', write='private',
        descr='Corvan SW-1600 Ethernet switch, 16 ports, software 2.1.0',
        sysname='sw16-lab', location='Lab, rack 3, unit 10',
        bridge='02:32:47:02:00:00', slot=1, ports=16, stations=420, access=12, mac3=2,
        uplinks=range(15, 17), nolink=[13], admin_down=[14],
        domains={2: range(5, 9)}, domain_names={2: 'production'},
        hubs=[Hub(5, '127.0.0.23', '02:32:47:03:00:03'),
              Hub(5, '127.0.0.27', '02:32:47:03:00:07'),
              Hub(6, '127.0.0.26', '02:32:47:03:00:06'),
              Hub(7, '127.0.0.27', '02:32:47:03:00:07')],
        trunk=Trunk('02:32:47:01:00:00', [(15, 23), (16, 24)]),
        domain_changes={2: (7, 720000)}, matrices=[], peers={}),
    Switch(
        name='switchm3x', address='127.0.0.15', read='public', write='private',
        descr='Corvan M3X-800 switching chassis, 8 ports, software 1.2.0',
        objid='1.3.6.1.4.1.32473.1.1.5',
        sysname='m3x-lab', location='Lab, rack 3, unit 16',
        bridge='02:32:47:05:00:00', slot=1, ports=8, stations=180, access=4, mac3=5,
        uplinks=range(7, 9), nolink=[5], admin_down=[6],
        domains={2: range(1, 5)}, domain_names={2: 'production'},
        hubs=[Hub(1, '127.0.0.25', '02:32:47:03:00:05', segid=600012)],
        trunk=Trunk('02:32:47:01:00:00', [(8, 22)]),
        domain_changes={2: (7, 720000)}, matrices=[], peers={},
        chassis='1.3.6.1.4.1.32473.5.1.8',
        boards=[Board(1, KEY_Q7_AGENT, 'M3X-MGT agent', 1, agent=1),
                Board(2, KEY_Q7_E12HS, 'M3X-E4', 4)],
        port_groups=[(1, 1, 12, 0x1), (2, 1, 12, 0x3), (2, 2, 13, 0xC)],
        segments=[(2, 12, 0, 'Hub segment 12'), (2, 13, 0, 'Hub segment 13')],
        agents=[(1, 1, '127.0.0.15'), (2, 1, '127.0.0.25')]),
]
HUBS_MORE = [
    Hub4(name='hub25', address='127.0.0.25', read='public', write='private', switch_port=1,
         behind='switchm3x', descr='Corvan Q4-400 Ethernet hub, 4 slots, agent 1.4',
         sysname='q4-hub25', location='Lab, rack 3, unit 17', chassis_type=8, backplane=2,
         boards=[Board(1, KEY_Q4_AGENT, 'Q4-MGT agent', 1, agent=1),
                 Board(2, KEY_Q4_E8, 'Q4-E8', 8)],
         port_groups=[(1, 1, 12, 0x1), (2, 1, 12, 0xFF)],
         segments=[(2, 12, 0, 'Ethernet 12')], agents=[(1, 1, '127.0.0.25')],
         host_secure=[], boards_auth={}, port_default=(3, 2, 2, 3), port_plain=(3, 2, 1, 1),
         ports_auth={}, nodes=[], shown=[],
         # The M3X switch's port 1 lies on segment 12, not 13.
         topo=[(2, 1, '127.0.0.15', 1, 600013), (2, 2, '127.0.0.15', 1, 600012)],
         matrix=HubMatrix(1, 1, 1, [(s, 5) for s in (1, 5, 9)], 6)),
    Hub7(name='hub26', address='127.0.0.26', read='public', write='private', switch_port=6,
         behind='switch16', descr='Corvan Q7-600 chassis hub, 6 slots, agent 3.1, TMX probe',
         sysname='q7-hub26', location='Lab, rack 4, unit 12',
         chassis='1.3.6.1.4.1.32473.2.9.10.6', groups={1: 1, 3: 1}, part_time=0,
         boards=[Board(1, KEY_Q7_AGENT, 'Q7-MGT agent', 1, agent=1),
                 Board(2, KEY_Q7_E12HS, 'Q7-E12HS', 12),
                 Board(3, KEY_TMX, 'Q7-TMX probe', 0, agent=2, sub=0)],
         port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFFF), (3, 1, 1, 0x1)],
         segments=[(2, 1, 0, 'Ethernet 1')],
         agents=[(1, 1, '127.0.0.26'), (3, 2, '127.0.0.26')],
         auth=[], nodes=[], shown=[],
         topo=[(2, 1, '127.0.0.14', 1, 0x0106)],
         # Control entry 2, switched off until someone switches it on.
         matrix=HubMatrix(2, 1, 4, [(s, 2) for s in (6, 18, 30)], 6)),
    Hub4(name='hub27', address='127.0.0.27', read='public', write='private', switch_port=7,
         behind='switch16', descr='Corvan Q4-200 Ethernet hub, 2 slots, agent 1.2',
         sysname='q4-hub27', location='Lab, rack 4, unit 14', chassis_type=8, backplane=2,
         boards=[Board(1, KEY_Q4_AGENT, 'Q4-MGT agent', 1, agent=1),
                 Board(2, KEY_Q4_E8, 'Q4-E8', 8)],
         port_groups=[], segments=[], agents=[(1, 1, '127.0.0.27')],
         host_secure=[], boards_auth={}, port_default=(3, 2, 2, 3), port_plain=(3, 2, 1, 1),
         ports_auth={}, nodes=[], shown=[(2, 3, _mac(361, 2))],
         # One topology row, which sees another hub; its base segment sees
         # switch16's ports 5 and 7, the port-7 row twice (once learnt on
         # another interface).
         topo=[(2, 6, '127.0.0.26', 0, 0)],
         topobase=[(2, 3, '127.0.0.14', 1, 0x0105), (2, 4, '127.0.0.14', 1, 0x0107),
                   (2, 4, '127.0.0.14', 1, 0x0107, '127.0.0.14')],
         # The matrix is in its profile, but it keeps no control entry.
         matrix=None),
]
NETWORK += HUBS_MORE

# A switch outside the domains of the others whose agent hangs on its
# topology tables: it identifies itself, hands over its configuration and
# trunk list, and then never answers for the hub agents on its ports, so a
# collection of its switch view waits until the requests time out. Its one
# hub and its trunk peer are beyond the simulated network.
NETWORK += [
    Switch(
        name='switch8', address='127.0.0.16', read='public', write='private',
        descr='Corvan SW-800 Ethernet switch, 8 ports, software 2.0.3',
        sysname='sw8-hang', location='Lab, rack 4, unit 2',
        bridge='02:32:47:08:00:00', slot=1, ports=8, stations=130, access=4, mac3=8,
        uplinks=range(7, 9), nolink=[5], admin_down=[6],
        domains={1: range(1, 5)}, domain_names={1: 'office'},
        hubs=[Hub(3, '127.0.0.28', '02:32:47:03:00:08')],
        trunk=Trunk('02:32:47:09:00:00', [(8, 1)]),
        domain_changes={1: (0, 0)}, matrices=[], peers={},
        silent=('swTopoTable', 'swTopoBaseTable')),
]

class HubTR:
    """A q4 token-ring hub on no switch port: its chassis types and the
    token-ring port security of its boards (slot, port, status on(2) /
    off(3)). The port security tool of the suite, not drelmax, serves it."""
    family = 'q4tr'

    def __init__(self, **kw):
        self.__dict__.update(kw)


TR_HUBS = [
    HubTR(name='hub29', address='127.0.0.29', read='public', write='private',
          descr='Corvan Q4-800TR token-ring hub, 8 slots, agent 1.2',
          sysname='q4tr-hub29', location='Lab, rack 5, unit 1',
          chassis_type=9, backplane=3,
          auth=[(2, 1, 2), (2, 2, 3), (3, 1, 2)]),
]
NETWORK += TR_HUBS

class HubLab:
    """A q7 test hub on no switch port, for long walks: `nodes` show-node
    rows over slots 2 and up, 24 ports each, and `status_rows` status rows
    (port 0 a slot's own row) whose statuses alternate 1 and 7 and whose
    settings match no secure type."""
    family = 'q7lab'

    def __init__(self, **kw):
        self.__dict__.update(kw)


LAB_HUBS = [
    HubLab(name='q7lab', address='127.0.0.13', read='public', write='private',
           descr='Corvan Q7-1200 chassis hub, 12 slots, agent 3.2, walk lab',
           sysname='q7lab', chassis='1.3.6.1.4.1.32473.2.9.10.12', nodes=2000, status_rows=500),
]
NETWORK += LAB_HUBS

Q7_OBJECT_ID = '1.3.6.1.4.1.32473.2.9.1'
Q4_OBJECT_ID = '1.3.6.1.4.1.32473.3.9.1'
Q4TR_OBJECT_ID = '1.3.6.1.4.1.32473.3.9.2'

HUB_HEAD = """\
# Generated by sim/gen.py --devices from its NETWORK description; edit that,
# not this file. The format is described in sim/README.md.
#
# {what} behind port {port} of {switch}. Its chassis tables are
# mibs/chassis.mib, its port security {mib}; the writable objects are
# served by sim/variation/hubset.py as a real SNMPv1 agent serves them.

[device]
name     = {name}
address  = {address}
read     = {read}
write    = {write}
writable = {writable}

[scalars]
sysDescr    = string {descr}
sysObjectID = oid {objid}
sysUpTime   = ticks 2160000 grows 100/s
sysContact  = string Network operations <noc@example.net>
sysName     = string {sysname}
sysLocation = string {location}
sysServices = integer 1
"""


def _hub_station(hub, n):
    if isinstance(n, str):
        return n            # a station of another switch, by its address
    return _mac(_stations_on(hub.switch_port, 30)[n - 1])


def _bridge_of(address):
    for d in NETWORK:
        if d.address == address and hasattr(d, 'bridge'):
            return d.bridge
    return '02:32:47:03:00:%02x' % int(address.split('.')[-1])


def _hub_topology(hub, prefix):
    """The hub's topology and topology-base tables: rows (slot, port, agent,
    local segment, segment id[, address of the interface learnt on]), each
    numbered within its slot and port; the base table defaults to the
    rows on the local segment."""
    out = []
    base = getattr(hub, 'topobase', None)
    if base is None:
        base = [r for r in getattr(hub, 'topo', []) if r[3] == 1]
    for table, rows in (('TopoTable', getattr(hub, 'topo', [])), ('TopoBaseTable', base)):
        col = prefix + table.replace('Table', '')
        seen = {}
        for r in rows:
            slot, port, agent, local, segid = r[:5]
            ifip = r[5] if len(r) > 5 else hub.address
            seen[(slot, port)] = seen.get((slot, port), 0) + 1
            out.append(_row(prefix + table, '%d.%d.%d' % (slot, port, seen[(slot, port)]), [
                (col + 'Slot', 'integer %d' % slot),
                (col + 'Port', 'integer %d' % port),
                (col + 'Entry', 'integer %d' % seen[(slot, port)]),
                (col + 'IpAddr', 'ipaddress ' + agent),
                (col + 'MacAddr', 'hex ' + _bridge_of(agent)),
                (col + 'LocalSeg', 'integer %d' % local),
                (col + 'SegId', 'integer %d' % segid),
                (col + 'IfIpAddr', 'ipaddress ' + ifip)]))
    if out:
        out.insert(0, '# Topology: the agents each slot and port sees (the switch on the port\n'
                      '# towards it), and the same seen from the base segment.\n')
    return out


def _hub_matrix(hub):
    """The RMON matrix control entry, the source-destination table and the
    same pairs packed into pages as switch24's swMatrixBulkTable."""
    m = getattr(hub, 'matrix', None)
    if m is None:
        return []
    if m.flows is not None:
        pairs = [f.macs() for f in m.flows]
    else:
        macs = m.macs()
        pairs = [(a, b) for a in macs for b in macs if a != b][:m.pairs]
    out = ['# RMON matrix: control entry %d (status %d), its %d source-destination\n'
           '# pairs, and the pairs in pages of %d records of %d bytes as the switches\n'
           '# pack them%s.\n' % (m.index, m.status, len(pairs), m.page, MATRIX_RECORD,
                                ' (the second page starts over)' if m.restart else '')]
    out.append(_row('matrixControlTable', '%d' % m.index, [
        ('matrixControlIndex', 'integer %d' % m.index),
        ('matrixControlDataSource', 'oid 1.3.6.1.2.1.2.2.1.1.%d' % m.source),
        ('matrixControlTableSize', 'integer %d' % len(pairs)),
        ('matrixControlLastDeleteTime', 'ticks 0'),
        ('matrixControlOwner', 'string monitor'),
        ('matrixControlStatus', 'integer %d' % m.status)]))

    def octets(mac):
        return '.'.join(str(int(x, 16)) for x in mac.split(':'))
    def counters(k):
        if m.flows is not None:
            return m.flows[k].counters()
        return _counters(pair_traffic(k + 1, len(pairs) - k), pair_rates(k + 1, len(pairs) - k))

    def grows(value, rate):
        return 'counter %d grows %d/s' % (value, rate) if rate else 'counter %d' % value
    for k, (a, b) in enumerate(pairs):
        pkts, pkt_rate, octs, octet_rate = counters(k)
        out.append(_row('matrixSDTable', '%d.6.%s.6.%s' % (m.index, octets(a), octets(b)), [
            ('matrixSDSourceAddress', 'hex ' + a),
            ('matrixSDDestAddress', 'hex ' + b),
            ('matrixSDIndex', 'integer %d' % m.index),
            ('matrixSDPkts', grows(pkts, pkt_rate)),
            ('matrixSDOctets', grows(octs, octet_rate)),
            ('matrixSDErrors', 'counter 0')]))
    size = m.page
    pages = [list(range(k, min(k + size, len(pairs)))) for k in range(0, len(pairs), size)]
    if m.restart:
        pages.insert(1, pages[0])
    for page, records in enumerate(pages, 1):
        out.append(_row('swMatrixBulkTable', '%d.%d' % (m.index, page), [
            ('swMatrixBulkIndex', 'integer %d' % m.index),
            ('swMatrixBulkPage', 'integer %d' % page),
            ('swMatrixBulkData', matrix_page(page, [pairs[k] + counters(k) for k in records]))]))
    return out


def _hub_writable(hub, tables):
    return tables + (' matrixControlTable' if getattr(hub, 'matrix', None) else '')


def _mac_index(mac):
    return '.'.join(str(int(x, 16)) for x in mac.split(':'))


def _chassis_rows(hub):
    out = ['# Chassis: boards, port groups, segments, agents.\n']
    for b in hub.boards:
        out.append(_row('chasBoardTable', '%d.%d' % (b.slot, b.sub), [
            ('chasBoardSlot', 'integer %d' % b.slot),
            ('chasBoardSubIndex', 'integer %d' % b.sub),
            ('chasBoardKind', 'integer %d' % b.kind),
            ('chasBoardKey', 'integer %d' % b.key),
            ('chasBoardName', 'string ' + b.name),
            ('chasBoardSegClass', 'integer %d' % b.seg_class),
            ('chasBoardPorts', 'integer %d' % b.ports),
            ('chasBoardAgent', 'integer %d' % b.agent),
            ('chasBoardPortGroup', 'integer %d' % b.group)]))
    for slot, group, segment, mask in hub.port_groups:
        out.append(_row('chasPortGroupTable', '%d.%d' % (slot, group), [
            ('chasPortGroupSlot', 'integer %d' % slot),
            ('chasPortGroupIndex', 'integer %d' % group),
            ('chasPortGroupSegment', 'integer %d' % segment),
            ('chasPortGroupSegClass', 'integer 2'),
            ('chasPortGroupPorts', 'integer %d' % mask)]))
    for k, (cls, number, slot, name) in enumerate(hub.segments, 1):
        out.append(_row('chasSegmentTable', '%d' % k, [
            ('chasSegmentIndex', 'integer %d' % k),
            ('chasSegmentClass', 'integer %d' % cls),
            ('chasSegmentNumber', 'integer %d' % number),
            ('chasSegmentSlot', 'integer %d' % slot),
            ('chasSegmentName', 'string ' + name)]))
    for slot, index, address in hub.agents:
        out.append(_row('chasAgentTable', '%d.%d' % (slot, index), [
            ('chasAgentSlot', 'integer %d' % slot),
            ('chasAgentIndex', 'integer %d' % index),
            ('chasAgentAddress', 'ipaddress ' + address)]))
    return out


def describe_q7(hub):
    out = [HUB_HEAD.format(
        what='A q7 chassis hub', port=hub.switch_port, mib='mibs/q7hub.mib', name=hub.name,
        switch=getattr(hub, 'behind', 'switch24'),
        address=hub.address, read=hub.read, write=hub.write, descr=hub.descr, objid=Q7_OBJECT_ID,
        sysname=hub.sysname, location=hub.location,
        writable=_hub_writable(hub, 'q7GxpAuthCtlPartTime q7GxpAuthCfgTable q7GxpNodeAccessTable'))]
    out.append('q7ChasType           = oid %s\nq7GxpAuthCtlPartTime = integer %d\n'
               % (hub.chassis, hub.part_time))
    out.append('# Chassis groups; group 3\'s encode factor picks the slot and port texts.\n')
    for group, factor in sorted(hub.groups.items()):
        out.append(_row('q7ChasGrpTable', '%d' % group, [
            ('q7ChasGrpIndx', 'integer %d' % group),
            ('q7ChasGrpEncodeFactor', 'integer %d' % factor)]))
    out += _chassis_rows(hub)
    out.append('# Port security configuration (status modify) and the status the agent\n'
               '# reports for each place.\n')
    for slot, port, (sec, learn, hard, soft), mac, seen in hub.auth:
        cfg_mac = _hub_station(hub, mac) if mac else '00:00:00:00:00:00'
        out.append(_row('q7GxpAuthCfgTable', '%d.%d' % (slot, port), [
            ('q7GxpAuthCfgBrdIndx', 'integer %d' % slot),
            ('q7GxpAuthCfgPortIndx', 'integer %d' % port),
            ('q7GxpAuthCfgMacAddr', 'hex ' + cfg_mac),
            ('q7GxpAuthCfgSecurType', 'integer %d' % sec),
            ('q7GxpAuthCfgAddrLearnMode', 'integer %d' % learn),
            ('q7GxpAuthCfgHardActionMode', 'integer %d' % hard),
            ('q7GxpAuthCfgSoftActionMode', 'integer %d' % soft),
            ('q7GxpAuthCfgStatus', 'integer 3')]))
        out.append(_row('q7GxpAuthStatusTable', '%d.%d' % (slot, port), [
            ('q7GxpAuthStatusBrdIndx', 'integer %d' % slot),
            ('q7GxpAuthStatusPortIndx', 'integer %d' % port),
            ('q7GxpCurrentPortSecurType', 'integer %d' % sec),
            ('q7GxpCurrentStatusAddrLearn', 'integer %d' % learn),
            ('q7GxpCurrentAuthMacAddr', 'hex ' + (_hub_station(hub, seen) if seen else cfg_mac)),
            ('q7GxpCurrentStatusHardAction', 'integer %d' % hard),
            ('q7GxpCurrentStatusSoftAction', 'integer %d' % soft),
            ('q7GxpCurrentPortSecurStatus', 'integer %d' % getattr(hub, 'statuses', {}).get(
                (slot, port), 1 if sec == 1 else 2)),
            ('q7GxpStatusCollectTimeStamp', 'ticks 2150000')]))
    out.append('# Node access lists: segment type 1 backplane, 2 local; 1 allowed, 2 not.\n')
    for segtype, segment, slot, port, station, allow in hub.nodes:
        mac = _hub_station(hub, station)
        out.append(_row('q7GxpNodeAccessTable', '%d.%d.%d.%d.%s' % (
            segtype, segment, slot, port, _mac_index(mac)), [
            ('q7GxpNodeAccessSegType', 'integer %d' % segtype),
            ('q7GxpNodeAccessSegment', 'integer %d' % segment),
            ('q7GxpNodeAccessBrdIndx', 'integer %d' % slot),
            ('q7GxpNodeAccessPortIndx', 'integer %d' % port),
            ('q7GxpNodeAccessMacAddr', 'hex ' + mac),
            ('q7GxpNodeAccessCtrlType', 'integer %d' % allow),
            ('q7GxpNodeAccessStatus', 'integer 3')]))
    out.append('# Nodes seen on the ports.\n')
    for k, (slot, port, station) in enumerate(hub.shown, 1):
        mac = _hub_station(hub, station)
        out.append(_row('q7CmSNodeTable', '%d.%d.%d.%s' % (k, slot, port, _mac_index(mac)), [
            ('q7CmSNodeIfIndx', 'integer %d' % k),
            ('q7CmSNodeBrdIndx', 'integer %d' % slot),
            ('q7CmSNodePortIndx', 'integer %d' % port),
            ('q7CmSNodeMacAddr', 'hex ' + mac)]))
    out += _hub_topology(hub, 'q7')
    out += _hub_matrix(hub)
    return '\n'.join(out)


def describe_q4(hub):
    out = [HUB_HEAD.format(
        what='A q4 Ethernet hub', port=hub.switch_port, mib='mibs/q4hub.mib', name=hub.name,
        switch=getattr(hub, 'behind', 'switch24'),
        address=hub.address, read=hub.read, write=hub.write, descr=hub.descr, objid=Q4_OBJECT_ID,
        sysname=hub.sysname, location=hub.location,
        writable=_hub_writable(hub, 'q4EnetBoardTable q4EnetPortTable q4EnetAuthNodesTable'))]
    out.append('q4ChassisType     = integer %d\nq4ChassisBkplType = integer %d\n'
               % (hub.chassis_type, hub.backplane))
    out += _chassis_rows(hub)
    out.append('# Board and port security: status on(2)/off(3), action, learn mode,\n'
               '# transmit security; boards without host-based security learn "other".\n')
    for slot, (status, action) in sorted(hub.boards_auth.items()):
        out.append(_row('q4EnetBoardTable', '%d' % slot, [
            ('q4EnetBoardSlotIndex', 'integer %d' % slot),
            ('q4EnetBoardAuthStatus', 'integer %d' % status),
            ('q4EnetBoardAuthAction', 'integer %d' % action)]))
    for b in hub.boards:
        if b.slot not in hub.boards_auth:
            continue
        for port in range(1, b.ports + 1):
            default = hub.port_default if b.slot in hub.host_secure else hub.port_plain
            status, action, learn, tx = hub.ports_auth.get((b.slot, port), default)
            out.append(_row('q4EnetPortTable', '%d.%d' % (b.slot, port), [
                ('q4EnetPortSlotIndex', 'integer %d' % b.slot),
                ('q4EnetPortIndex', 'integer %d' % port),
                ('q4EnetPortAuthStatus', 'integer %d' % status),
                ('q4EnetPortAuthAction', 'integer %d' % action),
                ('q4EnetPortAddrLearnMode', 'integer %d' % learn),
                ('q4EnetPortTxSecurity', 'integer %d' % tx)]))
    out.append('# Authorised nodes, each at its slot and port (port 0: the whole slot).\n')
    for station, slot, port in hub.nodes:
        mac = _hub_station(hub, station)
        out.append(_row('q4EnetAuthNodesTable', _mac_index(mac), [
            ('q4EnetAuthNodesMacAddr', 'hex ' + mac),
            ('q4EnetAuthNodesSlotIndex', 'integer %d' % slot),
            ('q4EnetAuthNodesPortIndex', 'integer %d' % port),
            ('q4EnetAuthNodesStatus', 'integer 1')]))
    out.append('# Nodes seen on the ports.\n')
    for slot, port, station in hub.shown:
        mac = _hub_station(hub, station)
        out.append(_row('q4EnetShowNodesTable', '%d.%d.%s' % (slot, port, _mac_index(mac)), [
            ('q4EnetShowNodesSlotIndex', 'integer %d' % slot),
            ('q4EnetShowNodesPortIndex', 'integer %d' % port),
            ('q4EnetShowNodesMacAddress', 'hex ' + mac)]))
    out += _hub_topology(hub, 'q4')
    out += _hub_matrix(hub)
    return '\n'.join(out)


TR_HEAD = """\
# Generated by sim/gen.py --devices from its NETWORK description; edit that,
# not this file. The format is described in sim/README.md.
#
# {what}, on no port of switch24. Its port security is mibs/q4hub.mib's
# token-ring table; the writable objects are served by
# sim/variation/hubset.py as a real SNMPv1 agent serves them.

[device]
name     = {name}
address  = {address}
read     = {read}
write    = {write}
writable = q4TrVuzAuthTable

[scalars]
sysDescr    = string {descr}
sysObjectID = oid {objid}
sysUpTime   = ticks 1080000 grows 100/s
sysContact  = string Network operations <noc@example.net>
sysName     = string {sysname}
sysLocation = string {location}
sysServices = integer 1
"""


def describe_q4tr(hub):
    out = [TR_HEAD.format(
        what='A q4 token-ring hub', name=hub.name, address=hub.address, read=hub.read,
        write=hub.write, descr=hub.descr, objid=Q4TR_OBJECT_ID, sysname=hub.sysname,
        location=hub.location)]
    out.append('q4ChassisType     = integer %d\nq4ChassisBkplType = integer %d\n'
               % (hub.chassis_type, hub.backplane))
    out.append('# Token-ring port security: status on(2)/off(3).\n')
    for slot, port, status in hub.auth:
        out.append(_row('q4TrVuzAuthTable', '%d.%d' % (slot, port), [
            ('q4TrVuzAuthSlotIndex', 'integer %d' % slot),
            ('q4TrVuzAuthPortIndex', 'integer %d' % port),
            ('q4TrVuzAuthStatus', 'integer %d' % status)]))
    return '\n'.join(out)


def describe_q7lab(hub):
    return '''\
# Generated by sim/gen.py --devices from its NETWORK description; edit that,
# not this file. The format is described in sim/README.md.
#
# A q7 test hub on no switch port (mibs/q7hub.mib): {nodes} show-node rows
# (several passes of a table walk), {status} status rows with the statuses 1
# and 7 and settings that match no secure type. Group 3's encode factor 4
# names its slots and ports as the Q7-1200 chassis.

[device]
name    = {name}
address = {address}
read    = {read}
write   = {write}

[scalars]
sysDescr    = string {descr}
sysObjectID = oid {objid}
sysUpTime   = ticks 2160000 grows 100/s
sysName     = string {sysname}
q7ChasType  = oid {chassis}

[table q7ChasGrpTable]
rows                  = 3
q7ChasGrpIndx         = integer {{i}}
q7ChasGrpEncodeFactor = integer 4

[table q7CmSNodeTable]
rows              = 1..{nodes}
index             = {{i}}.{{2 + (i - 1) // 240}}.{{1 + (i - 1) % 24}}.2.50.71.13.{{i // 256}}.{{i % 256}}
q7CmSNodeIfIndx   = integer {{i}}
q7CmSNodeBrdIndx  = integer {{2 + (i - 1) // 240}}
q7CmSNodePortIndx = integer {{1 + (i - 1) % 24}}
q7CmSNodeMacAddr  = hex 02:32:47:0d:{{i // 256:02x}}:{{i % 256:02x}}

[table q7GxpAuthStatusTable]
rows                         = 1..{status}
index                        = {{2 + (i - 1) // 25}}.{{(i - 1) % 25}}
q7GxpAuthStatusBrdIndx       = integer {{2 + (i - 1) // 25}}
q7GxpAuthStatusPortIndx      = integer {{(i - 1) % 25}}
q7GxpCurrentPortSecurType    = integer 2
q7GxpCurrentStatusAddrLearn  = integer 1
q7GxpCurrentAuthMacAddr      = hex 02:32:47:0e:{{i // 256:02x}}:{{i % 256:02x}}
q7GxpCurrentStatusHardAction = integer 1
q7GxpCurrentStatusSoftAction = integer 1
q7GxpCurrentPortSecurStatus  = integer {{1 + 6 * (i % 2)}}
q7GxpStatusCollectTimeStamp  = ticks 2150000
'''.format(nodes=hub.nodes, status=hub.status_rows, name=hub.name, address=hub.address, read=hub.read,
           write=hub.write, descr=hub.descr, objid=Q7_OBJECT_ID, sysname=hub.sysname, chassis=hub.chassis)


def describe(device):
    if isinstance(device, HubLab):
        return describe_q7lab(device)
    if isinstance(device, HubTR):
        return describe_q4tr(device)
    if isinstance(device, Hub7):
        return describe_q7(device)
    if isinstance(device, Hub4):
        return describe_q4(device)
    return describe_switch(device)


# --- "campus": a second description, for the benchmarks only -----------------
#
# 36 switches of 24 ports (127.0.2.1-36; the first carries the configuration
# tables of all of them, the last is an M3X switching chassis), VLAN domain
# 1 ("campus") on ports 1-3 of every switch and port 4 of the first 20 (128
# ports, all of 10 Mbit/s: one speed class), 176 stations a switch (39 on
# each of ports 1-4, the rest behind the uplinks 21-24: 6,336 nodes, 4,992
# on the domain's ports), 128
# hubs (127.0.3.1-128, q7 and q4 in turn), one on each domain port, and the
# first 8 also seen on a second port (the last 8, after that port's own
# hub). Each hub sees its switch's agent, shows four of the port's stations
# and keeps a valid RMON matrix control entry; its packed matrix pages
# (swMatrixBulkTable) hold the conversations its segment carries: those
# between the port's own stations and those with the stations of the next
# domain port and of the one before, 47,000 records over the 128 segments
# (a conversation between two segments is seen on both). Each conversation
# grows at a rate of its own; the rates give the segments utilisations
# spread from 1 % to 20 % (campus_utilisation) over the domain ports in an
# interleaved order, so that neighbouring segments differ.
# Written by gen.py --campus DIR, started with sim/simnet.sh start DIR/*.txt.

CAMPUS_SWITCHES = 36
CAMPUS_TWICE = 8
CAMPUS_STATIONS = 39            # on each access port
CAMPUS_RECORDS = 47000          # matrix records over all segments
CAMPUS_CROSS = 67               # conversations from a segment to the next one
CAMPUS_CROSS_SHARE = 0.15       # of the quieter of the two segments' utilisation


def campus_ports():
    """The domain's ports in the order of the domain: (switch, port)."""
    return [(k, p) for k in range(1, CAMPUS_SWITCHES + 1) for p in [1, 2, 3] + ([4] if k <= 20 else [])]


def campus_utilisation(i, n):
    """The utilisation (percent of 10 Mbit/s) of the i-th of n segments:
    1 % to 20 % in steps of 19 / (n - 1), in the order i x 37 mod n."""
    return 1.0 + 19.0 * ((i * 37) % n) / (n - 1)


def campus_station(k, port, n):
    """The MAC of the n-th station (from 0) on a switch k's access port."""
    return _mac(port + 4 * n, 0x40 + k)


def campus_conversations():
    """Every conversation of the campus domain: (segment of the source,
    source MAC, segment of the destination, destination MAC, packets per
    second, octets per second), the segments as indexes of campus_ports()."""
    ports = campus_ports()
    n = len(ports)
    crossing = 2 * CAMPUS_CROSS * n
    internal, extra = divmod(CAMPUS_RECORDS - crossing, n)
    util = [campus_utilisation(i, n) for i in range(n)]
    octets = [u / 8e-5 for u in util]        # octets per second of each segment
    station = lambda i, s: campus_station(ports[i][0], ports[i][1], s)
    out = []
    # Conversations with the next segment: from station k % 30 to a station
    # of the next port, each at its own share of the cross traffic.
    cross = []
    for i in range(n):
        j = (i + 1) % n
        budget = CAMPUS_CROSS_SHARE * min(octets[i], octets[j])
        weights = [1 + k % 4 for k in range(CAMPUS_CROSS)]
        for k in range(CAMPUS_CROSS):
            a = k % CAMPUS_STATIONS
            b = (k * 7 + k // CAMPUS_STATIONS) % CAMPUS_STATIONS
            rate = max(1, round(budget * weights[k] / sum(weights)))
            cross.append((i, station(i, a), j, station(j, b), rate))
    seen = [0.0] * n
    for i, _, j, _, rate in cross:
        seen[i] += rate
        seen[j] += rate
    # Within each segment: ordered pairs of its stations, the rest of the
    # segment's traffic shared by weight.
    for i in range(n):
        count = internal + (1 if i < extra else 0)
        weights = [1 + k % 5 for k in range(count)]
        budget = octets[i] - seen[i]
        for k in range(count):
            a = k % CAMPUS_STATIONS
            b = (a + 1 + k // CAMPUS_STATIONS) % CAMPUS_STATIONS
            rate = max(1, round(budget * weights[k] / sum(weights)))
            out.append((i, station(i, a), i, station(i, b), rate))
    out += cross
    return [(i, a, j, b, max(1, rate // 100), rate) for i, a, j, b, rate in out]


def campus_matrix(conversations, segment):
    """A hub's matrix rows: the conversations its segment carries, sorted
    by source and destination, as (source, destination, packets, packets
    per second, octets, octets per second)."""
    rows = []
    for i, a, j, b, pkts, octets in conversations:
        if segment in (i, j):
            rows.append((a, b, 100 + pkts, pkts, 4096 + octets, octets))
    return sorted(rows, key=lambda r: (r[0], r[1]))


def describe_campus_matrix(rows):
    """The matrix control entry and the packed pages of a campus hub (the
    pages only, which is what the topology engine reads: no matrixSDTable,
    whose 280,000 objects would only slow the responder's start)."""
    out = ['# RMON matrix: control entry 1 (valid) and the %d conversations of the\n'
           '# segment in pages of %d records of %d bytes, each growing at its rate.\n'
           % (len(rows), MATRIX_PAGE, MATRIX_RECORD)]
    out.append(_row('matrixControlTable', '1', [
        ('matrixControlIndex', 'integer 1'),
        ('matrixControlDataSource', 'oid 1.3.6.1.2.1.2.2.1.1.1'),
        ('matrixControlTableSize', 'integer %d' % len(rows)),
        ('matrixControlLastDeleteTime', 'ticks 0'),
        ('matrixControlOwner', 'string monitor'),
        ('matrixControlStatus', 'integer 1')]))
    for page, first in enumerate(range(0, len(rows), MATRIX_PAGE), 1):
        out.append(_row('swMatrixBulkTable', '1.%d' % page, [
            ('swMatrixBulkIndex', 'integer 1'),
            ('swMatrixBulkPage', 'integer %d' % page),
            ('swMatrixBulkData', matrix_page(page, rows[first:first + MATRIX_PAGE]))]))
    return out


def campus():
    switches = []
    domain_ports = campus_ports()
    ports_of = {}
    for k, p in domain_ports:
        ports_of.setdefault(k, []).append(p)
    # One hub on each domain port; the first CAMPUS_TWICE also on one of
    # the last ports, after that port's own hub.
    hub_at = {h: [place] for h, place in enumerate(domain_ports, 1)}
    for h in range(1, CAMPUS_TWICE + 1):
        hub_at[h].append(domain_ports[-CAMPUS_TWICE - 1 + h])
    on_port = {}
    for h, places in sorted(hub_at.items(), key=lambda hp: (len(hp[1]) > 1, hp[0])):
        for place in places:
            on_port.setdefault(place, []).append(h)
    for place in on_port:
        on_port[place].sort(key=lambda h: hub_at[h][0] != place)
    bridge = lambda k: '02:32:48:%02x:00:00' % k
    agent = lambda k: '127.0.2.%d' % k
    hub_addr = lambda h: '127.0.3.%d' % h
    for k in range(1, CAMPUS_SWITCHES + 1):
        m3x = k == CAMPUS_SWITCHES
        sw = Switch(
            name='campus-sw%02d' % k, address=agent(k), read='public', write='private',
            descr='Corvan SW-2400 Ethernet switch, 24 ports (campus %d)' % k,
            sysname='campus-sw%02d' % k, location='Campus, closet %d' % k,
            bridge=bridge(k), slot=1, ports=24, stations=4 * CAMPUS_STATIONS + 20, access=4, mac3=0x40 + k,
            per_port=CAMPUS_STATIONS,
            uplinks=range(21, 25), nolink=[19], admin_down=[20],
            domains={1: ports_of[k]}, domain_names={1: 'campus'},
            hubs=[Hub(p, hub_addr(h), '02:32:48:80:00:%02x' % h)
                  for p in ports_of[k] for h in on_port.get((k, p), [])],
            trunk=Trunk(bridge(k % CAMPUS_SWITCHES + 1), [(24, 23)]),
            domain_changes={1: (1, 1000)}, matrices=[],
            peers={1: [(bridge(j), 1, ports_of[j], agent(j)) for j in range(2, CAMPUS_SWITCHES + 1)]}
            if k == 1 else {})
        if m3x:
            sw.objid = '1.3.6.1.4.1.32473.1.1.5'
            sw.chassis = '1.3.6.1.4.1.32473.5.1.8'
            sw.boards = [Board(1, KEY_Q7_AGENT, 'M3X-MGT agent', 1, agent=1), Board(2, KEY_Q7_E12HS, 'M3X-E24', 24)]
            sw.port_groups = [(1, 1, 40, 0x1), (2, 1, 40, 0xFFFFFF)]
            sw.segments = [(2, 40, 0, 'Hub segment 40')]
            sw.agents = [(1, 1, agent(k))]
        switches.append(sw)
    conversations = campus_conversations()
    hubs = []
    for h in range(1, len(domain_ports) + 1):
        k, port = hub_at[h][0]
        topo = [(2, 1, agent(kk), 1, (1 << 8) + pp) for kk, pp in hub_at[h]]
        shown = [(2, 1 + n, campus_station(k, port, n)) for n in range(4)]
        common = dict(name='campus-hub%03d' % h, address=hub_addr(h), read='public', write='private',
                      switch_port=port, behind='campus-sw%02d' % k, sysname='campus-hub%03d' % h,
                      location='Campus, closet %d' % k, topo=topo, matrix=None, shown=shown, nodes=[],
                      campus_rows=campus_matrix(conversations, h - 1))
        if h % 2:
            hubs.append(Hub7(descr='Corvan Q7-600 chassis hub, 6 slots, agent 3.1', chassis='1.3.6.1.4.1.32473.2.9.10.6',
                             groups={1: 1, 3: 1}, part_time=0,
                             boards=[Board(1, KEY_Q7_AGENT, 'Q7-MGT agent', 1, agent=1),
                                     Board(2, KEY_Q7_E12HS, 'Q7-E12HS', 12)],
                             port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFFF)], segments=[(2, 1, 0, 'Ethernet 1')],
                             agents=[(1, 1, hub_addr(h))], auth=[], **common))
        else:
            hubs.append(Hub4(descr='Corvan Q4-400 Ethernet hub, 4 slots, agent 1.4', chassis_type=8, backplane=2,
                             boards=[Board(1, KEY_Q4_AGENT, 'Q4-MGT agent', 1, agent=1),
                                     Board(2, KEY_Q4_E8, 'Q4-E8', 8)],
                             port_groups=[(1, 1, 1, 0x1), (2, 1, 1, 0xFF)], segments=[(2, 1, 0, 'Ethernet 1')],
                             agents=[(1, 1, hub_addr(h))], host_secure=[], boards_auth={},
                             port_default=(3, 2, 2, 3), port_plain=(3, 2, 1, 1), ports_auth={}, **common))
    return switches + hubs


def write_campus(out_dir):
    global NETWORK
    saved = NETWORK
    devices = campus()
    NETWORK = devices   # the hubs' topology rows name these switches' bridges
    try:
        os.makedirs(out_dir, exist_ok=True)
        for d in devices:
            text = describe(d)
            if getattr(d, 'campus_rows', None):
                text += '\n' + '\n'.join(describe_campus_matrix(d.campus_rows))
            with open(os.path.join(out_dir, d.name + '.txt'), 'w', encoding='ascii') as f:
                f.write(text)
    finally:
        NETWORK = saved
    print('%s: %d campus devices written' % (out_dir, len(devices)))


def write_devices(out_dir, names):
    unknown = set(names) - {sw.name for sw in NETWORK}
    if unknown:
        raise DescriptionError('NETWORK', 'no device named %s' % ', '.join(sorted(unknown)))
    for sw in NETWORK:
        if names and sw.name not in names:
            continue
        path = os.path.join(out_dir, sw.name + '.txt')
        with open(path, 'w', encoding='ascii') as f:
            f.write(describe(sw))
        print('%s: written from NETWORK' % path)


# --- the same objects for net-snmp's snmpd ---------------------------------------
#
# gen.py --snmpd DESCRIPTION prints a device's objects as snmpd.conf
# "override" lines (-rw for the objects of its writable tables and scalars),
# for an snmpd that plays the device as an agent not our own: it takes SETs
# of existing objects only, and has no chassis tables (mibs/chassis.mib).
# Values that grow with time and TimeTicks are left to snmpd's own objects.

CHASSIS_OID = (1, 3, 6, 1, 4, 1, 32473, 4)
SNMPD_TYPES = {'2': 'integer', '4': 'octet_str', '4x': 'octet_str', '6': 'object_id',
               '65': 'counter', '66': 'uinteger'}


def snmpd_overrides(path):
    device = parse(path)
    check_device(device, {})
    writable = [o.oid for o in writable_objects(device)]
    lines = []
    for oid, (tag, value) in records(device):
        if oid[:len(CHASSIS_OID)] == CHASSIS_OID or tag not in SNMPD_TYPES:
            continue
        rw = any(oid[:len(w)] == w for w in writable)
        if rw and len(oid) > 1 and any(oid[:len(w) + 2] == w + (1, c) for w in writable
                                       for c in _index_columns(device, w)):
            rw = False
        if tag == '4x':
            value = '0x' + value
        elif tag == '4':
            value = '"%s"' % value
        lines.append('override %s.%s %s %s' % ('-rw ' if rw else '', '.'.join(map(str, oid)),
                                                SNMPD_TYPES[tag], value))
    return lines


def _index_columns(device, table_oid):
    """Column numbers of a writable table that are not writable."""
    for obj in writable_objects(device):
        if obj.oid == table_oid and obj.kind == 'table':
            return [n for n, c in mibread.columns_of(mibs(), obj.name).items()
                    if c.access != 'read-write']
    return []


def main(argv):
    args = argv[1:]
    if len(args) == 2 and args[0] == '--campus':
        try:
            write_campus(args[1])
        except (DescriptionError, OSError) as e:
            sys.stderr.write('gen.py: %s\n' % e)
            return 2
        return 0
    if len(args) >= 2 and args[0] == '--devices':
        try:
            write_devices(args[1], args[2:])
        except (DescriptionError, OSError) as e:
            sys.stderr.write('gen.py: %s\n' % e)
            return 2
        return 0
    if len(args) == 2 and args[0] == '--snmpd':
        try:
            lines = snmpd_overrides(args[1])
        except (DescriptionError, OSError) as e:
            sys.stderr.write('gen.py: %s\n' % e)
            return 2
        sys.stdout.write(''.join(line + '\n' for line in lines))
        return 0
    if len(args) < 3 or args[0] != '--out':
        sys.stderr.write('usage: gen.py --out DIR DESCRIPTION...\n'
                         '       gen.py --devices DIR [NAME...]\n'
                         '       gen.py --campus DIR\n'
                         '       gen.py --snmpd DESCRIPTION\n')
        return 2
    try:
        generate(args[1], args[2:])
    except DescriptionError as e:
        sys.stderr.write('gen.py: %s\n' % e)
        return 2
    except OSError as e:
        sys.stderr.write('gen.py: %s\n' % e)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
