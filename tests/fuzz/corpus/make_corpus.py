#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target from the case tables of the unit tests.

The files are committed; run this again after changing a case table and commit what changes. It
rewrites every seed and leaves the regression-* files alone, but for the ones it makes itself: inputs a
fuzzer once failed on are copied in by hand and stay (see README.md).

    python3 tests/fuzz/corpus/make_corpus.py
"""

import re
from pathlib import Path

HERE = Path(__file__).resolve().parent


def hx(text):
    return bytes.fromhex(text)


def spaced(packet):
    return " ".join(f"{b:02X}" for b in packet)


def with_sum(packet):
    """The Sum as the packets and replies carry it: the XOR from the ID byte to the last data byte."""
    packet = bytearray(packet)
    if len(packet) >= 3:
        packet[-1] = 0
        for b in packet[2:-1]:
            packet[-1] ^= b
    return bytes(packet)


class Corpus:
    def __init__(self, target):
        self.dir = HERE / target
        self.files = {}

    def add(self, name, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        if data in self.files.values():
            return  # the same input under another case's name tests nothing new
        name = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")[:70].rstrip("-")
        assert name not in self.files and not name.startswith("regression-"), name
        self.files[name] = data

    def add_table(self, table, cases):
        for i, case in enumerate(cases, 1):
            name, data = case if isinstance(case, tuple) else ("", case)
            self.add(f"{table}-{i:02d}-{name}", data)

    def write(self):
        self.dir.mkdir(exist_ok=True)
        for old in self.dir.iterdir():
            if not old.name.startswith("regression-"):
                old.unlink()
        for name, data in self.files.items():
            (self.dir / name).write_bytes(data)


# --- fuzz_reception: four chunk-size selectors (a chunk is 1 + selector % 64 bytes), then the stream ---

WHOLE = bytes([63] * 4)
BYTEWISE = bytes([0] * 4)


def reply_packet(sid, flag, address, data, count=1):
    return with_sum(bytes([0xFD, 0xDF, sid, flag, address, len(data), count]) + data + b"\0")


def reply(sid, address, data, count=1):
    return reply_packet(sid, 0x05, address, data, count)


def corrupted(packet):
    return packet[:-1] + bytes([packet[-1] ^ 0x40])


def header(length, count):
    return hx("FDDF01050A") + bytes([length, count])


def chunked(chunks):
    """The stream with selectors that cut its first chunks where the test's chunks end."""
    sizes = [len(c) for c in chunks if c]
    if len(sizes) > 1 and all(s == 1 for s in sizes):
        selectors = BYTEWISE
    elif len(sizes) > 1 and all(1 <= s <= 64 for s in sizes[:4]):
        selectors = bytes([s - 1 for s in sizes[:4]] + [63] * (4 - len(sizes[:4])))
    else:
        selectors = WHOLE
    return selectors + b"".join(chunks)


def bytewise(stream):
    return [stream[i : i + 1] for i in range(len(stream))]


kA = reply(1, 0x2A, hx("84 03 1E 00 00 00"))
kB = reply(2, 0x1E, hx("F1 FF"))
kEmpty = hx("FDDF0000000000 00")
kCountZero = reply(1, 0x2A, hx("84 03 1E 00 00 00"), 0)
kInnerFrame = reply(1, 0x1E, hx("84 03 2C 01 00 64 01") + kEmpty + b"\x11" * 15)


def reception():
    corpus = Corpus("fuzz_reception")
    absurd_header = hx("FDDF01050AFFFF")
    with_header_in_data = reply(3, 0x2A, hx("FD DF 00 05 2A"))
    overlong = with_sum(header(0x0A, 0x1A) + kA + bytes(260 - len(kA) + 1))
    lowered = kA[:5] + b"\x02" + kA[6:] + kB
    framing = [
        ("whole reply", [kA]),
        ("smallest reply", [kEmpty]),
        ("split: first part waits", [kA[:5]]),
        ("split: header cut after FD", [kA[:1]]),
        ("split: only the Sum missing", [kA[:-1]]),
        ("split in two", [kA[:5], kA[5:]]),
        ("split byte by byte", bytewise(kA)),
        ("noise before", [hx("00 FA AF 13 FD 00 DF") + kA]),
        ("noise and a half header before", [hx("11 FD DF 01") + kA]),
        ("corrupted reply then a good one", [corrupted(kA) + kB]),
        ("corrupted reply, the good one later", [corrupted(kA), kB]),
        ("two replies joined", [kA + kB]),
        ("second reply arrives after the first was taken", [kA, kB]),
        ("truncated reply stays", [kB + kA[:9]]),
        ("absurd Length then a good reply", [absurd_header + kA]),
        ("absurd Length, good reply in a later chunk", [absurd_header, hx("0102"), kA]),
        ("a frame longer than a reply is skipped even when whole", [overlong]),
        ("... and byte by byte", bytewise(overlong)),
        ("good reply inside a whole frame with a bad Sum",
         [hx("FDDF0105000E01") + kB + hx("0000 0000 0000 00") + hx("55")]),
        ("Length lowered by corruption", [lowered]),
        ("reply whose data hold FD DF", [with_header_in_data]),
        ("a frame inside a longer reply is its data", [reply(4, 0x2A, kB + hx("00"))]),
        ("a whole good frame in the data", [kInnerFrame]),
        ("... arriving in a chunk that ends with it", [kInnerFrame[:22], kInnerFrame[22:]]),
        ("... byte by byte", bytewise(kInnerFrame)),
        ("Count 00", [kCountZero]),
        ("Count 00 in two chunks", [kCountZero[:9], kCountZero[9:]]),
        ("Count 00 behind a good reply", [kA + kCountZero]),
        ("Count 00 before a good reply", [kCountZero + kB]),
        ("Count 00 with zeros behind it", [kCountZero + hx("00 00 00")]),
        ("Count 00 byte by byte", bytewise(kCountZero)),
        ("noise that passes the Sum over the whole", [hx("FD DF 00 00 00 00 00 55 55")]),
        ("noise ending in FD, a lone FD, then a reply", [hx("FD DF 00 00 00 00 00 FD"), hx("FD"), kA[1:]]),
        ("a lone trailing FD is kept", [hx("00 01 02 FD")]),
        ("a trailing FD after a reply is kept", [kA + hx("FD")]),
        ("garbage only", [hx("00 FD 00 DF DF FD 01 FA AF 7F")]),
        ("a whole frame with a bad Sum is dropped", [corrupted(kB)]),
        ("empty", [b""]),
    ]
    corpus.add_table("framing", [(name, chunked(chunks)) for name, chunks in framing])

    noise = b"\x11" * 300
    bad_frames = corrupted(kEmpty) * 40
    corpus.add_table("one-scan", [WHOLE + received for received in [
        kA,
        hx("0102") + kA + hx("FDDF"),
        kA + kB,
        hx("0102 FDDF01"),
        hx("0102 FD"),
        hx("0102 03"),
        corrupted(kA) + kB[:3],
        hx("FDDF01050AFFFF") + kB[:4],
        kCountZero,
        corrupted(kB) + noise,
        noise + corrupted(kB),
        bad_frames,
        reply(1, 0x2A, hx("FD 00 FD 00 FD 29")),
        header(0x20, 1) + kB,
        header(0xFF, 1) + kB,
        header(0x10, 0x10) + kB,
    ]])

    def block(sid, address, length, count=1):
        return reply_packet(sid, 0x00, address, bytes(length), count)

    corpus.add_table("route", [WHOLE + r for r in [
        block(1, 0, 30), block(2, 30, 30), block(2, 20, 10), block(24, 42, 18), block(2, 30, 12),
        block(3, 42, 18, 0), block(4, 42, 18), block(1, 0, 29), block(3, 4, 1),
    ]])

    # The memory-map decoder's replies, from servo 7 to a flag-5 request.
    memory = bytearray(0xA0 + a for a in range(60))
    for address, values in [(0, [0x01, 0x03]), (2, [5]), (4, [1, 2, 7, 255]), (8, [0x46, 0x05]),
                            (10, [0xBA, 0xFA]), (14, [0x4B, 0x00]), (22, [255, 250, 5, 15, 2, 3]),
                            (28, [0xD2, 0x04]), (30, [0x84, 0x03]), (32, [0x1E, 0x00]), (35, [100, 2]),
                            (42, [0xF1, 0xFF]), (44, [0xFA, 0x00]), (46, [0xC4, 0xFF]), (48, [0x5E, 0x01]),
                            (50, [0x28, 0x00]), (52, [0xE9, 0x02])]:
        memory[address : address + len(values)] = bytes(values)

    def decoded(address, data):
        return WHOLE + reply_packet(7, 5, address, data)

    corpus.add_table("block", [decoded(first, bytes(memory[first : last + 1]))
                               for first, last in [(0, 29), (30, 59), (20, 29), (42, 59), (30, 41)]])
    corpus.add_table("field", [decoded(address, hx(data)) for address, data in [
        (0, "0103"), (0, "0AFF"), (0, "0000"), (5, "00"), (5, "02"), (6, "00"), (6, "07"), (6, "0A"),
        (7, "00"), (7, "FF"), (8, "8403"), (10, "F1FF"), (14, "FFFF"), (22, "FF"), (23, "FA"), (23, "07"),
        (24, "FF"), (28, "0080"), (30, "8403"), (30, "0000"), (32, "1E00"), (32, "0080"), (32, "FF7F"),
        (36, "00"), (36, "01"), (36, "02"), (36, "03"), (42, "F1FF"), (46, "FF7F"), (52, "E902"),
        (52, "FA00"),
    ]])
    corpus.add_table("short", [WHOLE + p for p in [
        hx("FDDF00"), hx("FDDF07051E0201"), hx("FDDF07051E020184"),
        reply_packet(7, 5, 30, hx("84")), reply_packet(7, 5, 0, hx("01")),
    ]])
    corpus.add_table("read-back", [decoded(42, hx(data)) for data in
                                   ["8403", "8903", "FFFF", "0000", "0080", "FF7F", "84"]])
    corpus.write()


# --- fuzz_free_packet: the servo ID box's or the free-packet field's text; the raw bytes are summed ---

K_INITIAL_TEXT = "FA AF 01 00 1E 02 01 C2 01 DF"


def free_packet():
    corpus = Corpus("fuzz_free_packet")
    corpus.add_table("ids", ["7", "12", "", "0", "-3", "a", "300", "2.9", "99999999999", "1\t2", "1 2 3",
                             "1  2", "1 2 ", " 5", " ", "x 2", "256 1", "300 1", "-1 2"])
    corpus.add_table("free", [
        K_INITIAL_TEXT,
        "FA AF 01 00 1E 02 01 C2 01 00",
        "   FA  AF 01    00 1E 02 01 C2   01 DF   ",
        "\t FA AF 01 00 1E 02 01 C2 01 DF\r\n",
        "fa af 01 00 1e 02 01 c2 01 df",
        "FA AF 00 00 24 02 02 01 01 02 01 00",
        "FA", "FA AF", "    ",
        "ZZ AF 01 00 00", "1G AF 3X 4", "0FA 000AF 01", "FA AF -1 20 FF 00 00 00", "FA\tAF 01 20",
        "FA AF 01 100 1E 02 01 C2 01 DF", "FA AF 01 20 FF 00 00 100", "FA AF 100 20 FF 00 00 00",
        "FA AF " + "F" * 400,
    ])
    # The packets the builders' tables expect on the wire, typed into the free-packet field.
    corpus.add_table("packet", [spaced(hx(wire)) for wire in [
        "FAAF0120FF0000DE", "FAAF0520FF0000DA", "FAAFFF20FF000020", "FAAF0110FFFF0011", "FAAF0140FF0000BE",
        "FAAF01000401010207", "FAAF01000401017F7A", "FAAF01000501010004", "FAAF01000601010700",
        "FAAF01002401010124", "FAAF0000240203010102010301 24", "FAAF000024020026",
        "FAAF00002402020001050121", "FAAF00001E03001D", "FAAF01001E0201E803F7", "FAAF01001E020188FA6E",
        "FAAF00001E030201E80302E8031C", "FAAF010500000105", "FAAF180B00000112",
        "FAAF00001E05 02 01 6400 1E00 03 9CFF 1E00 1C", "FAAF0000240202 0101 0301 26",
        "FAAF00001E0501 01 0080 1E00 85",
    ]])
    # The checksum tables' byte strings, as they stand.
    corpus.add_table("checksum", [hx(b) for b in [
        "FAAF01050000017E", "FAAF0000240202010102019A", "FAAF05", "FAAF", "FA", "FDDF00", "FDDF01",
        "FDDF01001E0201C201DE", "FDDF0505", "FDDF01001E0201C201DFFDDF01001E0201C201DF",
        "FDDF0109" + "11" * 18 + "08",
    ]])
    corpus.write()


# --- fuzz_composer: ID, Flag, Address, Length, Count and Data, one to a line ---

def fields(*texts):
    return "\n".join(texts)


def composer():
    corpus = Corpus("fuzz_composer")
    corpus.add_table("compose", [
        fields("1", "0", "0", "1", "1", "0"),  # a fresh window
        fields("1", "0", "1E", "2", "1", "C2 01"),
        fields("1 2", "0", "24", "2", "2", "1 1 2 1"),
        fields("1", "40", "FF", "0", "0", ""),
        fields("1", "0", "1E", "2", "1", ""),
        fields("1", "0", "0", "1", "0", ""),
        fields("", "0", "24", "1", "1", "1"),
        fields("1 ", "0", "24", "1", "1", "1"),
        fields("01", "0", "24", "1", "1", "1"),
        fields("001", "0", "24", "1", "1", "1"),
        fields("1FF", "0", "24", "1", "1", "1"),
        fields("1", "0", "1E", "100", "1", "C2 01"),
        fields("1", "0", "1E", "2", "1", "C2 301"),
        fields("1", "0", "1E", "2", "1", "C2  01"),
        fields("1", "0", "1E", "2", "1", " C2 01 "),
        fields("1", "0", "1e", "2", "1", "c2 01"),
        fields("1", "x", "0", "1", "1", "0"),
        fields("1", "1,", "0", "1", "1", "{"),
        fields("}", "0x", "0", "1", "1", ";"),
    ])
    # Each of HexZ's texts in every field.
    corpus.add_table("hexz", [fields(*[t] * 6) for t in
                              ["", "1", "a", "C2", "1e", "001", "1FF", "100", "x", "1G", "\U0001F600",
                               "\U0001F600\U0001F600"]])
    corpus.add_table("command", [fields(ids, *row) for ids, row in [
        ("1", ["0", "1E", "2", "1", "0 0"]),
        ("1 2", ["0", "24", "2", "2", "1 1 2 1"]),
        ("1 2", ["0", "1E", "5", "2", "1 0 0 0 0 2 0 0 0 0"]),
        ("1 2 3 4 5 6 7 8 9 A", ["0", "24", "2", "A", "1 1 2 1 3 1 4 1 5 1 6 1 7 1 8 1 9 1 A 1"]),
        ("1 2", ["40", "FF", "0", "0", ""]),
        ("1", ["10", "FF", "FF", "0", ""]),
        ("1 2", ["F", "0", "2", "0", ""]),
        ("1 ", ["0", "24", "2", "2", "1 1  1"]),
        (" 2", ["0", "24", "2", "2", " 1 2 1"]),
        ("1  2", ["0", "24", "2", "3", "1 1  1 2 1"]),
        ("1 2", ["3", "0", "1", "2", "1 2"]),
        ("1", ["0", "16", "1", "1", "0"]),
        ("1 2", ["0", "16", "2", "2", "1 0 2 0"]),
        ("1 2 3", ["0", "24", "2", "3", "1 1 2 1 3 1"]),
    ]])
    corpus.write()


# --- fuzz_script: a script or a selection as UTF-8 ---

def line(name, given, time=None):
    """"name(" with the given fields, "x" for the rest of the 24 servos, the move time when given, and ")"."""
    texts = list(given) + ["x"] * (24 - len(given))
    if time is not None:
        texts.append(time)
    return name + "(" + ",".join(texts) + ")"


def lines(texts):
    return "\n".join(texts)


def script():
    corpus = Corpus("fuzz_script")
    torque = line("TorqueON", ["1", "x", "1"])
    move = line("Move", ["10", "x", "-10"], "300")
    move90 = line("Move", ["90"], "100")
    corpus.add_table("endings", ["", "a\nb\n", "a\r\nb\r\n", "a\rb\r", "a\r\r\nb", "a\n\rb", "\r\n\r\n"] +
                     [torque + e + e + move + e for e in ["\r\n", "\r"]])
    corpus.add_table("cut", ["Move(10,x,-10)", "TorqueON", "TorqueON()", "Move (1,2)", " Move(1)",
                             "Move( 1 , x )", "Move(1,2) a note, 3", "Move(1,2", "Move(1,(2,3)", "Move(1)(2)",
                             "Move(,,)", "a)b(c", "(1)", "Move(" + "1," * 30 + ")"])
    corpus.add("worked-example", lines([torque, "", move, move90]))
    corpus.add_table("servos", [
        ("no parentheses", "TorqueON"),
        ("fields 2 to 24 missing", "TorqueON(1,x)"),
        ("a digit, an empty field, X and a blank x", line("TorqueON", ["0", "", "X", " x", "x "])),
        ("torque off", line("TorqueOFF", ["1", "x", "1"])),
        ("all x, torque", line("TorqueON", [])),
        ("all x, move", line("Move", [], "100")),
        ("a note after the line", torque + " then move"),
        ("fields after the 24th", "TorqueON(" + "x," * 24 + "1)"),
    ])
    corpus.add_table("bad", [
        ("empty lines only", "\n\n\n"),
        ("an empty line keeps its number", lines([torque, "", torque])),
        ("a last line ending", torque + "\n"),
        ("a blank in front", lines([torque, " " + move])),
        ("a blank before the parenthesis", "Move (10,x,-10)"),
        ("lower case", "move(10)"),
        ("upper case", "TORQUEON(1)"),
        ("a line of blanks", lines(["", "   "])),
        ("a carriage return left in", "TorqueON\r"),
        ("Stop as the third of five lines", lines([torque, torque, "Stop(1)", torque, "Junk"])),
    ])
    corpus.add_table("period", [
        line("Move", ["3"], "8"), line("Move", ["30"], "0"), line("Move", ["30"]),
        lines([line("Move", ["30"], "100")] * 2),
        lines([line("Move", ["10"], "100"), line("Move", ["x"], "100"), line("Move", ["50"], "50")]),
        lines([move, torque, move90]),
        line("Move", ["0"], "-50"), line("Move", ["10"], "305"), line("Move", ["0"], "9"),
        line("Move", ["12.5"], "100"), line("Move", ["1"], "0"), "Move(10,20,1000)",
        line("Move", ["1e300"], "0"), line("Move", ["-1e300"], "0"), line("Move", ["4294967296"], "0"),
        lines([line("Move", ["1e400"], "0"), line("Move", ["-1e400"], "0")]),
        line("Move", ["0"], "1e300"), line("Move", ["0"], "-1e300"),
    ])
    zeros = "0," * 24
    rows = [str(i * 13 % 301 - 150) if i % 3 != 1 else "x" for i in range(24)]
    corpus.add_table("pose-line", [
        line("TorqueON", ["1", "x", "1"]) + "\n",
        line("TorqueOFF", ["0", "x", "0"]) + "\n",
        move + "\n",
        line("TorqueON", []) + "\n",
        line("Move", [], "300") + "\n",
        "TorqueOFF(" + zeros[:-1] + ")\n",
        "Move(" + zeros + "300)\n",
        "Move(" + "-150," * 24 + ")\n",
        line("Move", [], " 1,2)") + "\n",
        "Move(" + "-2147483648," * 24 + "0)\n",
        line("Move", rows, "450") + "\n",
    ])
    corpus.add_table("pose-apply", [
        move + "\u2029" + line("Move", ["50"], "300"),
        "TorqueON(1)\n" + move + " note",
        line("Move", ["10", "x", "-10"]),
        "TorqueON(1,x,1)",
        "move(" + move[5:],
        move[:-1],
        line("Move", ["10"])[:-1] + "Move(1," + "x," * 24 + "1)",
        line("Move", ["10", "x", "-10"], "300,7,8"),
        line("Move", ["X", " x", "", "0", "x "], "300"),
        line("Move", ["1000", "-1000", "12.5", "-12.5"], "300"),
        line("Move", ["1e300", "-1e300"], "300"),
    ])
    corpus.write()


# --- Regression cases made here rather than copied from a fuzzer's crash file ---

def regressions():
    # A stream that repeats one pattern, so that bytes handed over as a reply also stand earlier in the
    # buffer: an invariant that found replies by searching for their bytes aborted on it.
    pattern = hx("FD DF 00 00 00 00 00 55 55")
    (HERE / "fuzz_reception" / "regression-reply-bytes-earlier-in-buffer").write_bytes(WHOLE + pattern * 30)


if __name__ == "__main__":
    reception()
    free_packet()
    composer()
    script()
    regressions()
