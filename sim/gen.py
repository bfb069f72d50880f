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

Standard library only; run by /usr/bin/python3. Errors name the file and line
and end the run with status 2 before anything is written.
"""

import ast
import ipaddress
import os
import re
import shutil
import sys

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
    grow = re.fullmatch(r'(\S+)\s+grows\s+(\S+)/s', text)
    if grow:
        if kind not in GROWING:
            raise DescriptionError(where, 'a %s value cannot grow' % kind)
        initial = _number(grow.group(1), kind, where)
        rate = _number(grow.group(2), kind, where)
        if rate == 0:
            return tag, str(initial)
        # snmpsim's numeric module: initial + rate * (seconds since start),
        # wrapping like a real counter.
        return tag + ':numeric', 'initial=%d,rate=%d,wrap=1' % (initial, rate)
    return tag, str(_number(text, kind, where))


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
            if base:
                return base + m.group(2)
        raise DescriptionError(where, 'unknown object "%s"' % ref)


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
        if key not in ('name', 'address', 'read', 'write'):
            raise DescriptionError(device.settings[key][1],
                                   'unknown [device] key "%s"' % key)
    return name, str(address), communities


def generate(out_dir, paths):
    plan = []
    seen = {}
    for path in paths:
        device = parse(path)
        name, address, communities = check_device(device, seen)
        plan.append((name, address, communities, records(device)))

    data = os.path.join(out_dir, 'data')
    if os.path.isdir(data):
        shutil.rmtree(data)
    os.makedirs(data)
    with open(os.path.join(out_dir, 'endpoints'), 'w', encoding='ascii') as ends:
        for k, (name, address, communities, recs) in enumerate(plan):
            file_name = '%s.%d.snmprec' % (UDP_DOMAIN, k)
            first = os.path.join(data, communities[0], file_name)
            os.makedirs(os.path.dirname(first), exist_ok=True)
            with open(first, 'w', encoding='ascii') as f:
                for oid, (tag, value) in recs:
                    f.write('%s|%s|%s\n' % ('.'.join(map(str, oid)), tag, value))
            for community in communities[1:]:
                link = os.path.join(data, community, file_name)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(os.path.join('..', communities[0], file_name), link)
            ends.write('%d %s %s\n' % (k, address, name))
            print('%s: %s, %d objects, communities %s'
                  % (name, address, len(recs), ' '.join(communities)))


def main(argv):
    args = argv[1:]
    if len(args) < 3 or args[0] != '--out':
        sys.stderr.write('usage: gen.py --out DIR DESCRIPTION...\n')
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
