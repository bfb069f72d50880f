"""Reads the MIB definitions of mibs/*.mib (the format of mibs/README.md) for
sim/gen.py: the name, OID, syntax, access, range or size and labels of each
node, scalar, table and column. The C++ loader (include/mibdefs.h) checks
the files strictly and its test runs on every build; this reader takes them
as valid and only keeps what the simulated network needs: names for the
device descriptions, and the writable objects that sim/variation/hubset.py
serves.

Standard library only.
"""

import os
import re


class MibObject:
    def __init__(self, name, kind, oid):
        self.name = name
        self.kind = kind            # 'node', 'scalar', 'table', 'column'
        self.oid = oid              # tuple of ints
        self.syntax = None          # 'INTEGER', 'MacAddress', 'DisplayString', ...
        self.low = None             # INTEGER range or string size
        self.high = None
        self.access = None
        self.labels = {}            # name -> number
        self.table = None           # a column's table name
        self.column = None          # a column's number
        self.index = []             # a table's index column names, in order

    def dotted(self):
        return '.'.join(map(str, self.oid))


_SIZE = re.compile(r'^([A-Za-z0-9 ]+?)(?:\((-?[0-9]+)(?:\.\.(-?[0-9]+))?\))?$')


def _entries(path):
    """The entries of one file: lists of words, continuation lines joined."""
    entries = []
    with open(path, encoding='utf-8') as f:
        for raw in f:
            line = raw.split('#', 1)[0].rstrip().replace(',', ' ')
            if not line.strip():
                continue
            words = line.split()
            # Two-word syntaxes are one word here.
            for i in range(len(words) - 1, 0, -1):
                if words[i - 1] in ('OBJECT', 'OCTET'):
                    words[i - 1:i + 1] = [words[i - 1] + ' ' + words[i]]
            if line[0] in ' \t' and entries:
                entries[-1].extend(words)
            else:
                entries.append(words)
    return entries


def load(mib_dir):
    """All objects of the directory's *.mib files, by name."""
    objects = {}

    def oid_of(text):
        parts = text.split('.')
        if parts[0] in objects:
            return objects[parts[0]].oid + tuple(int(p) for p in parts[1:])
        return tuple(int(p) for p in parts)

    def syntax(obj, text):
        m = _SIZE.match(text)
        obj.syntax = m.group(1)
        if m.group(2) is not None:
            obj.low = int(m.group(2))
            obj.high = int(m.group(3) if m.group(3) is not None else m.group(2))

    def options(obj, words):
        i = 0
        while i < len(words):
            if words[i] == 'labels':
                i += 1
                while i < len(words) and '(' in words[i]:
                    name, number = words[i].rstrip(')').split('(')
                    obj.labels[name] = int(number)
                    i += 1
            else:
                i += 2              # value TYPE/SIZE, index TYPE/SIZE
    for name in sorted(os.listdir(mib_dir)):
        if not name.endswith('.mib'):
            continue
        for w in _entries(os.path.join(mib_dir, name)):
            kind = w[0]
            if kind == 'node':
                objects[w[1]] = MibObject(w[1], 'node', oid_of(w[2]))
            elif kind == 'scalar':
                obj = MibObject(w[1], 'scalar', oid_of(w[2]))
                syntax(obj, w[3])
                obj.access = w[4]
                options(obj, w[5:])
                objects[w[1]] = obj
            elif kind == 'table':
                obj = MibObject(w[1], 'table', oid_of(w[2]))
                obj.index = [x.split('@')[0] for x in w[4:]]
                objects[w[1]] = obj
            elif kind == 'column':
                table = objects[w[2]]
                obj = MibObject(w[1], 'column', table.oid + (1, int(w[3])))
                obj.table = w[2]
                obj.column = int(w[3])
                syntax(obj, w[4])
                obj.access = w[5]
                options(obj, w[6:])
                objects[w[1]] = obj
    return objects


def columns_of(objects, table):
    """The columns of a table, by column number."""
    return {o.column: o for o in objects.values() if o.kind == 'column' and o.table == table}
