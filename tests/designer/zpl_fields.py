#!/usr/bin/python3
"""Reads a label's ZPL II text as a printer would split it and checks every field block's form.

Prints JSON: the label size, one entry per field block (its command, numbers, and field data with
^FH hex escapes and ^BC invocation codes decoded) and a list of every departure from the expected
form. With --image, also decodes the first ^GFA field's bitmap and compares it with what PIL makes
of the picture file (over white, greyscale, Lanczos to the box, black below 128): the share of
differing pixels.
"""
import json
import re
import sys

FIELD = re.compile(r"\^FO(\d+),(\d+)(.*?)\^FS", re.S)
COMMANDS = [
    ("text", re.compile(r"\^A0([NRIB]),(\d+),(\d+)(?:\^FB(\d+),1,0,([CR]),0)?$")),
    ("barcode128", re.compile(r"\^BY2\^BC([NRIB]),(\d+),Y,N,N$")),
    ("upca", re.compile(r"\^BY2\^BU([NRIB]),(\d+),Y,N,Y$")),
    ("qrcode", re.compile(r"\^BQ([NRIB]),2,(\d+)$")),
    ("gb", re.compile(r"\^GB(\d+),(\d+),(\d+)(?:,([BW]),([0-8]))?$")),
    ("ge", re.compile(r"\^GE(\d+),(\d+),(\d+),([BW])$")),
]
GFA = re.compile(r"\^GFA,(\d+),(\d+),(\d+),(.*)$", re.S)
# ^BC reads ">" as the start of an invocation code; these three stand for printable characters
# (the command's own table), every other one would switch code sets or add a function character.
BC_LITERALS = {"0": ">", "<": "^", "=": "~"}


def decode_fh(data, errors):
    out = bytearray()
    i = 0
    raw = data.encode("utf-8")
    while i < len(raw):
        if raw[i : i + 1] == b"_":
            h = raw[i + 1 : i + 3]
            if not re.fullmatch(rb"[0-9A-F]{2}", h):
                errors.append("bad ^FH escape in %r" % data)
                return data
            out.append(int(h, 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8")


def decode_bc_invocations(data, errors):
    out, i = [], 0
    while i < len(data):
        if data[i] == ">":
            code = data[i + 1 : i + 2]
            if code not in BC_LITERALS:
                errors.append("^BC data holds the invocation code %r: %r" % (">" + code, data))
                return data
            out.append(BC_LITERALS[code])
            i += 2
        else:
            out.append(data[i])
            i += 1
    return "".join(out)


def field(body, errors):
    m = GFA.match(body)
    if m:
        total, total2, bpr = int(m[1]), int(m[2]), int(m[3])
        rows = m[4].split("\n")
        if total != total2 or bpr == 0 or total != bpr * len(rows):
            errors.append("^GFA counts %d,%d,%d do not fit %d rows" % (total, total2, bpr, len(rows)))
        for r in rows:
            if not re.fullmatch(r"[0-9A-F]{%d}" % (2 * bpr), r):
                errors.append("^GFA row is not %d upper-case hex bytes: %r" % (bpr, r[:40]))
                break
        return {"kind": "gfa", "numbers": [total, bpr], "rows": rows}
    cmd, _, data = body.partition("^FD")
    fh = cmd.endswith("^FH")
    if fh:
        cmd = cmd[: -len("^FH")]
    for kind, rx in COMMANDS:
        m = rx.match(cmd)
        if m:
            break
    else:
        errors.append("unknown field commands %r" % body[:80])
        return {"kind": "unknown"}
    entry = {"kind": kind, "numbers": [g for g in m.groups() if g is not None]}
    if kind in ("gb", "ge"):
        if data or "^FD" in body:
            errors.append("a graphic field carries data: %r" % body)
        return entry
    if "^FD" not in body:
        errors.append("no ^FD in %r" % body)
    # What a printer would take as a command inside the data: a caret or a tilde.
    if "^" in data or "~" in data:
        errors.append("field data holds a command character: %r" % data)
    if "_" in data and not fh:
        errors.append("field data holds _ without ^FH: %r" % data)
    entry["fh"] = fh
    entry["data"] = decode_fh(data, errors) if fh else data
    if kind == "barcode128":
        entry["data"] = decode_bc_invocations(entry["data"], errors)
    if kind == "qrcode":
        if not entry["data"].startswith("MA,"):
            errors.append("QR data without MA, prefix: %r" % data)
        entry["data"] = entry["data"][3:]
    return entry


def parse(text):
    errors = []
    if "\r" in text:
        errors.append("carriage return in the text")
    if text.endswith("\n"):
        errors.append("line feed after the last command")
    lines = text.split("\n")
    head = lines[:4]
    size = {}
    if len(lines) < 5 or head[0] != "^XA" or head[3] != "^MNN" or lines[-1] != "^XZ":
        errors.append("the label does not start ^XA ^PW ^LL ^MNN and end ^XZ")
    else:
        pw, ll = re.fullmatch(r"\^PW(\d+)", head[1]), re.fullmatch(r"\^LL(\d+)", head[2])
        if not pw or not ll:
            errors.append("bad ^PW or ^LL line")
        else:
            size = {"width": int(pw[1]), "height": int(ll[1])}
    middle = "\n".join(lines[4:-1])
    fields, pos = [], 0
    for m in FIELD.finditer(middle):
        gap = middle[pos : m.start()]
        if gap not in ("", "\n") and not (pos == 0 and gap == ""):
            errors.append("text between fields: %r" % gap[:80])
        pos = m.end()
        f = field(m[3], errors)
        f["x"], f["y"] = int(m[1]), int(m[2])
        fields.append(f)
        # Each field block ends its line, except the hex rows of ^GFA inside it.
        if pos < len(middle) and middle[pos] != "\n":
            errors.append("a field block does not end its line")
    if middle[pos:].strip("\n"):
        errors.append("text after the last field: %r" % middle[pos:][:80])
    return {"size": size, "fields": fields, "errors": errors}


def compare_image(result, path, w, h):
    from PIL import Image

    gfa = next((f for f in result["fields"] if f["kind"] == "gfa"), None)
    if gfa is None:
        return None
    im = Image.open(path).convert("RGBA")
    white = Image.new("RGBA", im.size, (255, 255, 255, 255))
    grey = Image.alpha_composite(white, im).convert("L").resize((w, h), Image.LANCZOS)
    bpr, rows = gfa["numbers"][1], gfa["rows"]
    if len(rows) != h or bpr != (w + 7) // 8:
        return 1.0
    differ = 0
    for y, row in enumerate(rows):
        bits = bin(int(row, 16))[2:].zfill(bpr * 8)
        for x in range(w):
            differ += (bits[x] == "1") != (grey.getpixel((x, y)) < 128)
        if bits[w:].strip("0"):
            return 1.0  # the unused low bits of a row's last byte must be 0
    return differ / float(w * h)


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    result = parse(text)
    if len(sys.argv) >= 6 and sys.argv[2] == "--image":
        result["image_mismatch"] = compare_image(result, sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    for f in result["fields"]:
        f.pop("rows", None)
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
