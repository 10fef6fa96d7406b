# SPDX-License-Identifier: MIT
# d88info --json against d88cut: every image of the catalogue, read by Python's own
# JSON parser, and what the document says of each planned file checked against what
# d88cut does on the same image (the files it leaves, its progress lines and its
# messages about unreadable and error-marked sectors); then the document's strings
# (paths of any bytes, Shift_JIS names) and the disks behind the reader's 64.
# Then archives: one document per archive with its entries, each image's report as
# its plain document.
#   python3 info_json_test.py D88INFO D88CUT IMAGES_DIR TOOL_IMAGES_DIR SCRATCH_DIR
# IMAGES_DIR holds the catalogue's images, TOOL_IMAGES_DIR the same names with the
# disk number that d88cut is given in front (d88cut-corpus writes both).
import json
import os
import shutil
import struct
import subprocess
import sys
import zipfile

info, cut, images, tool_images, scratch = sys.argv[1:6]
failures = []

UNREADABLE = '読み込めないセクタがありました.'.encode('shift_jis')
ERROR_MARKED = 'エラーのあるセクタがありました.'.encode('shift_jis')


def check(condition, what):
    if not condition:
        failures.append(what)


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def parse(out, what):
    """The one JSON document of `out`, which must be UTF-8 and end in one newline."""
    check(out.endswith(b'\n') and not out.endswith(b'\n\n'), f'{what}: no single newline at the end')
    try:
        return json.loads(out.decode('utf-8'))
    except (UnicodeDecodeError, ValueError) as error:
        failures.append(f'{what}: not a JSON document in UTF-8: {error}')
        return None


def fresh(name):
    directory = os.path.join(scratch, name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    return directory


STATUS_TEXT = {0x00: 'normal', 0x10: 'deleted data', 0xA0: 'ID CRC error', 0xB0: 'data CRC error',
               0xE0: 'no address mark', 0xF0: 'no data mark'}


def check_status(thing, name):
    """`status` a number or null, `status_text` its meaning beside it."""
    status = thing['status']
    expected = None if status is None else STATUS_TEXT.get(status, 'unknown')
    check(thing['status_text'] == expected, f'{name}: status_text {thing["status_text"]!r} for {status}')


checked_remains = 0


def against_cut(name, image):
    """d88info --json and d88cut on `image`: the promise and the deed."""
    directory = fresh('cut')
    with open(os.path.join(directory, 'image.d88'), 'wb') as f:
        f.write(image)
    report = run([info, '--json', 'image.d88'], directory)
    text = run([info, 'image.d88'], directory)
    done = run([cut, 'image.d88'], directory)
    doc = parse(report.stdout, name)
    if doc is None:
        return
    check(report.returncode == text.returncode, f'{name}: status {report.returncode}, the text gives {text.returncode}')
    check(report.stderr == text.stderr, f'{name}: standard error differs from the text report\'s')
    check(doc['format'] == 1 and doc['image'] == 'image.d88', f'{name}: format or image')
    if 'error' in doc:
        check(doc['error'] == 'not_d88' and report.returncode == 1, f'{name}: error {doc["error"]}')
        check(report.stderr == b'd88info: ' + doc['message'].encode() + b'\n', f'{name}: message')
        check(done.stdout == b'' and os.listdir(directory) == ['image.d88'], f'{name}: d88cut wrote files')
        return
    check(report.returncode == 0 and doc['read_error'] is False, f'{name}: status')
    check(doc['image_size'] == len(image), f'{name}: image_size')
    check([d['index'] for d in doc['disks']] == list(range(len(doc['disks']))), f'{name}: indices')

    progress = b''
    messages = []
    left = set()
    remaining = {}  # a name that d88cut leaves: the disk whose cut remains
    for disk in doc['disks']:
        marked = disk['marked_records']
        counts = disk['records']
        check(len(marked) <= 256 and (not disk['more_records'] or len(marked) == 256),
              f'{name}: marked_records of disk {disk["index"]}')
        if not disk['more_records']:
            check(sum(r['error_marked'] for r in marked) == counts['error_marked'] and
                  sum(r['deleted_data'] for r in marked) == counts['deleted_data'],
                  f'{name}: marked_records of disk {disk["index"]} against the counts')
        for record in marked:
            check(record['error_marked'] or record['deleted_data'], f'{name}: an unmarked record listed')
            check_status(record, name)
        verdict = disk['verdict']
        check((verdict['action'] == 'extract') == (verdict['kind'] is not None), f'{name}: verdict')
        check(verdict['action'] == 'extract' or disk['files'] == [], f'{name}: files of a skipped disk')
        for file in disk['files']:
            outcome = file['outcome']
            check(outcome in ('full', 'partial', 'not_written'), f'{name}: outcome {outcome}')
            check(len(file['sectors']) == file['sector_count'], f'{name}: {file["name"]}: sectors')
            findings = [s['finding'] for s in file['sectors']]
            check(findings.count('error_marked') == file['error_marked'], f'{name}: error_marked')
            for sector in file['sectors']:
                check_status(sector, name)
            if outcome == 'not_written':
                check(file['remains'] is False, f'{name}: {file["name"]}: remains, not written')
                continue
            progress += b'cutting ... ' + file['name'].encode() + b'\n'
            left.add(file['name'])
            if file['remains']:
                check(file['name'] not in remaining, f'{name}: {file["name"]} remains twice')
                remaining[file['name']] = disk
            else:
                remaining.pop(file['name'], None)  # an earlier one cannot remain either
            if outcome == 'partial':
                messages.append(file['name'].encode() + b': ' + UNREADABLE)
            if file['error_marked'] > 0:
                messages.append(file['name'].encode() + b': ' + ERROR_MARKED)
    check(done.returncode == 0, f'{name}: d88cut status {done.returncode}')
    check(done.stdout == progress, f'{name}: d88cut\'s progress lines {done.stdout!r}, promised {progress!r}')
    said = [line for line in done.stderr.split(b'\n') if line.endswith(UNREADABLE) or line.endswith(ERROR_MARKED)]
    check(said == messages, f'{name}: d88cut\'s sector messages {said!r}, promised {messages!r}')
    files = set(os.listdir(directory)) - {'image.d88', '.d88base'}  # the folder's record beside the files
    check(files == left, f'{name}: d88cut left {sorted(files)}, promised {sorted(left)}')
    check(set(remaining) == left, f'{name}: remains {sorted(remaining)}, left {sorted(left)}')
    # A name that several disks write: the file left is the cut of the disk that says it
    # remains, as d88cut cuts that disk alone.
    global checked_remains
    for file_name, disk in remaining.items():
        writers = [d for d in doc['disks'] for f in d['files'] if f['name'] == file_name and f['outcome'] != 'not_written']
        if len(writers) < 2:
            continue
        checked_remains += 1
        alone = fresh('alone')
        with open(os.path.join(alone, 'disk.d88'), 'wb') as f:
            f.write(image[disk['offset']:disk['offset'] + disk['disk_size']])
        run([cut, 'disk.d88'], alone)
        with open(os.path.join(directory, file_name), 'rb') as left_file, \
                open(os.path.join(alone, file_name), 'rb') as alone_file:
            check(left_file.read() == alone_file.read(), f'{name}: {file_name} is not disk {disk["index"]}\'s cut')


checked = 0
for name in sorted(os.listdir(images)):
    with open(os.path.join(tool_images, name), 'rb') as f:
        forced = f.read(1)
    if forced != b'\0':
        continue  # d88info has no DiskNo.: it reports what recognition decides
    with open(os.path.join(images, name), 'rb') as f:
        against_cut(name, f.read())
    checked += 1
check(checked > 20, f'only {checked} catalogue images')
check(checked_remains > 0, 'no catalogue image has a file that several disks write')


def disk(name=b'', sectors=1):
    """A 2D disk of one track of `sectors` records of 256 bytes, named `name`."""
    data = b''
    for r in range(1, sectors + 1):
        data += struct.pack('<4BH3B5xH', 0, 0, r, 1, sectors, 0, 0, 0, 256) + bytes(256)
    header = name.ljust(17, b'\0') + bytes(9) + struct.pack('<BBI', 0, 0, 688 + len(data))
    header += struct.pack('<I', 688) + bytes(163 * 4)
    return header + data


def document(argv, directory, status=0):
    result = run([info, '--json'] + argv, directory)
    check(result.returncode == status, f'{argv}: status {result.returncode}')
    return parse(result.stdout, str(argv)), result


# Strings: the path's bytes as given, whatever they are; names decoded or null.
directory = fresh('strings')
odd = b'a\x01b\xff\xc3\xa9"\\\xe3\x81.d88'
with open(os.path.join(directory.encode(), odd), 'wb') as f:
    f.write(disk(b'\x83f\x83B\x83X\x83N1') + disk(b'DISK "A"\\') + disk(b'\x83f\x01') + disk(b'\x83'))
doc, _ = document([odd], directory)
if doc is not None:
    check(doc['image'] == 'a\u0001b\u00ff\u00e9"\\\u00e3\u0081.d88', f'image {doc["image"]!r}')
    check([d['name'] for d in doc['disks']] == ['ディスク1', 'DISK "A"\\', None, None], 'names')
    check(doc['disks'][0]['name_bytes'] == '836683428358834e31', 'name_bytes')
    check(doc['disks'][2]['name_bytes'] == '836601', 'name_bytes of a control byte')
    check(doc['disks'][0]['files'] == [] and doc['disks'][0]['verdict']['reason'] == 'no_probe_matched', 'verdict')

# The failures: one error document each, with the message of standard error.
for argv, word in [(['missing.d88'], 'cannot_open'), ([odd, '4', '0'], 'no_such_disk'),
                   ([odd, '0', '1'], 'no_such_track'), ([odd, '0', 'x'], 'no_such_track')]:
    doc, result = document(argv, directory, 1)
    if doc is not None:
        check(doc['error'] == word, f'{argv}: error {doc["error"]}')
        keys = {'format', 'image', 'error', 'message'} | ({'reason', 'errno'} if word == 'cannot_open' else set())
        check(set(doc) == keys, f'{argv}: keys {sorted(doc)}')
        if word == 'cannot_open':
            check(result.stderr == b'd88info: ' + doc['message'].encode() + b'\n', f'{argv}: message')
# The system's reason of an open that fails, in both forms, as d88cut gives it.
for argv, reason, symbol in [(['missing.d88'], 'No such file or directory', 'ENOENT'),
                             (['.'], 'Is a directory', 'EISDIR')]:
    doc, result = document(argv, directory, 1)
    if doc is not None:
        check((doc['reason'], doc['errno']) == (reason, symbol), f'{argv}: reason {doc["reason"]}, {doc["errno"]}')
        check(result.stderr == f'd88info: cannot open {argv[0]}: {reason}\n'.encode(), f'{argv}: {result.stderr!r}')
    text = run([info] + argv, directory)
    check(text.stderr == result.stderr and text.stdout == b'', f'{argv}: the text form says {text.stderr!r}')
empty = os.path.join(directory, 'empty')
open(empty, 'wb').close()
doc, _ = document(['--', empty], directory, 1)
check(doc is not None and doc['error'] == 'not_d88', 'an empty file is no D88 image')

# The track form.
doc, _ = document([odd, '0', '0'], directory)
if doc is not None:
    check((doc['disk'], doc['track'], doc['more_records']) == (0, 0, False), 'track form')
    check([r['position'] for r in doc['records']] == [1], 'records')
    check(doc['records'][0]['delivered'] == 256 and doc['records'][0]['same_id_as'] is None, 'record')
    check_status(doc['records'][0], 'track form')

# Disks behind the reader's 64: said in both forms, and only where the file goes on.
for count, more in [(64, False), (65, True)]:
    directory = fresh(f'disks{count}')
    with open(os.path.join(directory, 'image.d88'), 'wb') as f:
        f.write(disk(b'FIRST') * count)
    doc, _ = document(['image.d88'], directory)
    text = run([info, 'image.d88'], directory).stdout.decode()
    line = 'only the first 64 disks were read; the image goes on behind them\n'
    check(doc is not None and doc['more_disks_unread'] is more and len(doc['disks']) == 64,
          f'{count} disks: more_disks_unread')
    check(text.startswith('image.d88: 64 disks\n' + (line if more else '\n')), f'{count} disks: the text')



# Reads of the image made to fail, one at a time, by strace: the text report and the
# JSON document say the same of every disk and every file.
TEXT_OF_REASON = {'first_sector_missing': 'not written, its first sector is missing',
                  'first_sector_short': 'not written, its first sector is short',
                  'read_error': 'not written, a read of the image failed'}
TEXT_OF_SKIP = {'read_error': 'skips it, a read of the image failed',
                'no_probe_matched': 'skips it, no probe matched'}


def said_by_json(doc):
    said = []
    for disk in doc['disks']:
        verdict = disk['verdict']
        if verdict['action'] == 'extract':
            said.append(f'extracts it as {verdict["kind_name"]} (DiskNo. {verdict["kind"]})')
        elif verdict['reason'] == 'bad_kind_byte':
            probe = [p['number'] for p in disk['probes'] if p['result'] == 'bad_kind_byte'][-1]
            said.append(f'skips it, the kind byte of probe {probe} names no disk')
        else:
            said.append(TEXT_OF_SKIP[verdict['reason']])
        for file in disk['files']:
            findings = [s['finding'] for s in file['sectors']]
            check((file['reason'] == 'read_error') == ('read_failed' in findings), f'{file["name"]}: read_failed')
            if file['outcome'] == 'not_written':
                verdict = TEXT_OF_REASON[file['reason']]
            elif file['outcome'] == 'partial':
                verdict = 'written in part, reported as holding unreadable sectors'
            elif file['error_marked'] > 0:
                count = file['error_marked']
                verdict = f'written in full, {count} sector{"" if count == 1 else "s"} error-marked'
            else:
                verdict = 'written in full'
            said.append(f'{file["name"]}: {verdict}')
            seen_read_failed[file['reason'] == 'read_error'] = True
    return said


def said_by_text(out):
    said = []
    for line in out.decode().split('\n'):
        if line.startswith('  d88cut: '):
            said.append(line[len('  d88cut: '):])
        elif line.startswith('  file '):
            said.append(line[len('  file '):line.index(':')] + ': ' + line[line.rindex(': ') + 2:])
    return said


def traced(path, when, argv):
    words = ['strace', '-f', '-qq', '-s', '0', '-P', path, '-o', '/dev/null', '-E', 'ASAN_OPTIONS=detect_leaks=0']
    words += ['-e', 'trace=read', '-e', f'inject=read:error=EIO:when={when}'] if when else ['-e', 'trace=read']
    return run(words + argv, os.path.dirname(path))


seen_read_failed = {True: False, False: False}  # files whose run met a failed read, and others
def spread(image):
    """The image with 40,000 unused bytes behind every track, so that the runs of its
    files lie apart and each one is read from the file on its own."""
    result = b''
    at = 0
    while at + 688 <= len(image):
        header = bytearray(image[at:at + 688])
        size = struct.unpack_from('<I', header, 0x1C)[0]
        entries = struct.unpack_from('<164I', header, 0x20)
        starts = sorted(set(e for e in entries if 0 < e < size))
        moved = {}
        body = b''
        for i, start in enumerate(starts):
            end = starts[i + 1] if i + 1 < len(starts) else size
            moved[start] = 688 + len(body)
            body += image[at + start:at + end] + bytes(40000)
        struct.pack_into('<I', header, 0x1C, 688 + len(body))
        struct.pack_into('<164I', header, 0x20, *[moved.get(e, 0) for e in entries])
        result += bytes(header) + body
        at += size
    return result


strace = shutil.which('strace') and run(['strace', '-o', '/dev/null', 'true'], '/').returncode == 0
failed_runs = 0
for name in ['six-disks', 'two-opening-disks', 'error-marked-sectors'] if strace else []:
    directory = fresh('traced')
    path = os.path.join(directory, 'image.d88')
    with open(os.path.join(images, name), 'rb') as f:
        spread_image = spread(f.read())
    with open(path, 'wb') as f:
        f.write(spread_image)
    when = 2  # the first read is Open's, whose failure leaves no account
    while True:
        text = traced(path, when, [info, path])
        report = traced(path, when, [info, '--json', path])
        doc = parse(report.stdout, f'{name}, read {when}')
        if doc is None:
            break
        check(text.returncode == report.returncode and text.stderr == report.stderr,
              f'{name}, read {when}: status or message differ')
        check(said_by_text(text.stdout) == said_by_json(doc),
              f'{name}, read {when}: the text says {said_by_text(text.stdout)}, the JSON {said_by_json(doc)}')
        if not doc['read_error']:
            break  # past the last read: nothing failed
        failed_runs += 1
        when += 1
check(not strace or (failed_runs >= 10 and seen_read_failed[True]),
      f'only {failed_runs} runs with a failed read, a file\'s run met one: {seen_read_failed[True]}')

# Error-marked records past the 256 listed: the first 256 in track order, then
# more_records.
directory = fresh('marked')
tracks = b''
for track in range(2):
    for r in range(1, 201):
        tracks += struct.pack('<4BH3B5xH', track // 2, track % 2, r, 1, 200, 0, 0, 0xB0, 256) + bytes(256)
header = b'MARKED'.ljust(26, b'\0') + struct.pack('<BBI', 0, 0, 688 + len(tracks))
header += struct.pack('<II', 688, 688 + len(tracks) // 2) + bytes(162 * 4)
with open(os.path.join(directory, 'image.d88'), 'wb') as f:
    f.write(header + tracks)
doc, _ = document(['image.d88'], directory)
if doc is not None:
    marked = doc['disks'][0]['marked_records']
    check(doc['disks'][0]['more_records'] is True and len(marked) == 256, 'more_records past 256')
    check([(m['track'], m['r']) for m in marked] == [(0, r) for r in range(1, 201)] + [(1, r) for r in range(1, 57)],
          'marked records in track order')
    check(marked[0]['status'] == 0xB0 and marked[0]['status_text'] == 'data CRC error' and marked[0]['c'] == 0
          and marked[0]['n'] == 1, f'a marked record: {marked[0]}')

# Archives: one document per archive, its "entries" in archive order, each image's
# report the document its plain image gets under the entry's name (the disks numbered
# on across the images), each other entry with its verdict; names as UTF-8 beside
# their bytes, Shift_JIS converted and bytes of neither escaped.
class RawName(zipfile.ZipInfo):
    """An entry whose name field holds `raw` as it is, without the UTF-8 flag."""

    def __init__(self, raw):
        super().__init__(raw.decode('latin-1'))
        self.raw = raw

    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits & ~0x800


directory = fresh('archive')
with open(os.path.join(images, 'six-disks'), 'rb') as f:
    first = f.read()
with open(os.path.join(images, 'two-opening-disks'), 'rb') as f:
    second = f.read()
sjis = 'ゲーム/ディスク１.d88'.encode('cp932')
odd_name = b'\xff\xfe.bin'
ESCAPED_ODD = '\\xFF\\xFE.bin'  # bytes of neither, as the names' rule shows them
with zipfile.ZipFile(os.path.join(directory, 'game.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(RawName(sjis), first)
    z.writestr(RawName(odd_name), b'neither UTF-8 nor Shift_JIS')
    z.writestr(zipfile.ZipInfo('inner.zip'), b'PK\x05\x06' + bytes(18))  # a zip of no entries
    z.writestr(zipfile.ZipInfo('二.d88'), second)
for name, data in (('first.d88', first), ('second.d88', second)):
    with open(os.path.join(directory, name), 'wb') as f:
        f.write(data)
doc, _ = document(['game.zip'], directory)
plain_first, _ = document(['first.d88'], directory)
plain_second, _ = document(['second.d88'], directory)
if doc is not None and plain_first is not None and plain_second is not None:
    entries = doc['entries']
    check([e['name'] for e in entries] == ['ゲーム/ディスク１.d88', ESCAPED_ODD, 'inner.zip', '二.d88'],
          f'entry names {[e["name"] for e in entries]}')
    check([e['name_bytes'] for e in entries] == [sjis.hex(), odd_name.hex(), b'inner.zip'.hex(), '二.d88'.encode().hex()],
          f'name bytes {[e["name_bytes"] for e in entries]}')
    check([e['name_encoding'] for e in entries] == ['shift_jis', 'escaped', 'utf8', 'utf8'],
          f'name encodings {[e["name_encoding"] for e in entries]}')
    check([e['verdict'] for e in entries] == ['image', 'not_d88', 'archive_in_archive', 'image'],
          f'verdicts {[e["verdict"] for e in entries]}')
    check(all(('report' in e) == (e['verdict'] == 'image') and ('message' in e) != (e['verdict'] == 'image')
              for e in entries), 'a report for each image, a message for each other entry')
    plain_first['image'] = 'ゲーム/ディスク１.d88'
    check(entries[0].get('report') == plain_first, 'the first image\'s report is its plain document')
    plain_second['image'] = '二.d88'
    for d in plain_second['disks']:
        d['index'] += len(plain_first['disks'])
    check(entries[3].get('report') == plain_second, 'the second image\'s report, its disks numbered on')
    check((doc['format'], doc['image'], doc['archive'], doc['recovered'], doc['cut_short'], doc['images'],
           doc['failed_entries']) == (1, 'game.zip', 'zip', False, False, 2, 0), f'the archive\'s keys {doc}')
    check('error' not in doc, 'no error for an archive with images')
    # A track of the second image, named by the archive's numbering.
    disk = len(plain_first['disks']) + 1
    track, _ = document(['game.zip', str(disk), '0'], directory)
    plain_track, _ = document(['second.d88', '1', '0'], directory)
    if track is not None and plain_track is not None:
        check(track.pop('entry') == {'name': '二.d88', 'name_bytes': '二.d88'.encode().hex()}, 'the track\'s entry')
        plain_track.update(image='game.zip', disk=disk)
        check(track == plain_track, f'the track of disk {disk}: {track}')

# Names that would drive a terminal: "name" the text, its controls escaped by JSON's
# rules (C0 as RFC 8259 requires, DEL, C1 and the bidirectional controls too), so that
# the document's bytes hold none of them raw; "name_bytes" the stored bytes, always.
class Utf8Name(RawName):
    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits | 0x800


hostile = [
    (RawName, b'\x1b[2J\x1b[H.d88', '\x1b[2J\x1b[H.d88'),
    (RawName, b'\x1b]52;c;aGk=\x07.d88', '\x1b]52;c;aGk=\x07.d88'),
    (Utf8Name, '\u009b2J.d88'.encode(), '\u009b2J.d88'),
    (RawName, b'\x9b2J.d88', '\\x9B2J.d88'),
    (RawName, b'a\r\nb\x08\x07\x7f.d88', 'a\r\nb\x08\x07\x7f.d88'),
    (Utf8Name, 'evil\u202e\u2066.d88'.encode(), 'evil\u202e\u2066.d88'),
    (RawName, b'\x80\xff\\.d88', '\\x80\\xFF\\\\.d88'),
]
with zipfile.ZipFile(os.path.join(directory, 'names.zip'), 'w') as z:
    for made, raw, _ in hostile:
        z.writestr(made(raw), b'no image')
result = run([info, '--json', 'names.zip'], directory)
raw_doc = result.stdout
for bad, what in ((bytes([c]), f'byte {c:#04x}') for c in list(range(0x20)) + [0x7F] if c != 0x0A):
    check(bad not in raw_doc, f'names.zip: {what} raw in the document')
for bad in [b'\xc2' + bytes([c]) for c in range(0x80, 0xA0)] + ['\u202e'.encode(), '\u2066'.encode()]:
    check(bad not in raw_doc, f'names.zip: {bad!r} raw in the document')
check(b'\\u007f' in raw_doc and b'\\u009b' in raw_doc and b'\\u202e' in raw_doc,
      'names.zip: DEL, C1 and U+202E escaped as \\u00XX and \\u202e')
doc = parse(raw_doc, 'names.zip')
if doc is not None:
    entries = doc['entries']
    check([e['name_bytes'] for e in entries] == [raw.hex() for _, raw, _ in hostile],
          f'names.zip: name bytes {[e["name_bytes"] for e in entries]}')
    check([e['name'] for e in entries] == [text for _, _, text in hostile],
          f'names.zip: names {[e["name"] for e in entries]}')

# No image in the archive: the document lists the entries and says so, status 1.
with zipfile.ZipFile(os.path.join(directory, 'text.zip'), 'w') as z:
    z.writestr('readme.txt', 'hi\n')
doc, result = document(['text.zip'], directory, status=1)
if doc is not None:
    check(doc['error'] == 'not_d88' and doc['images'] == 0 and doc['entries'][0]['verdict'] == 'not_d88',
          f'an archive without image: {doc}')

for failure in failures:
    print('FAILED:', failure)
print(f'{checked} catalogue images checked ({checked_remains} files that several disks write), '
      f'{failed_runs} runs with a failed read, {len(failures)} failures')
sys.exit(1 if failures else 0)
