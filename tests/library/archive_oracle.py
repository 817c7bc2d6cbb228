#!/usr/bin/python3
"""Reads and makes .tvpak archives with Python's own zipfile and json, so the tests of the archive code
have an oracle nobody here wrote.

  archive_oracle.py inspect ARCHIVE          prints what Python sees in the archive, as JSON
  archive_oracle.py make ARCHIVE SPEC.json   writes an archive from a list of members (see make())
"""
import json
import sys
import zipfile


def inspect(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        members = []
        for info in z.infolist():
            members.append({
                "name": info.filename,
                "deflated": info.compress_type == zipfile.ZIP_DEFLATED,
                "utf8_flag": bool(info.flag_bits & 0x800),
            })
        json_members = [m for m in z.namelist() if m.endswith(".json")]
        raw = z.read(json_members[-1]) if json_members else b""
    report = {"members": members, "crc_ok": bad is None}
    if raw:
        text = raw.decode("ascii")  # fails unless the member is plain ASCII
        entries = json.loads(text)
        report["redump_equal"] = json.dumps(entries, indent=2, ensure_ascii=True) == text
        report["final_newline"] = text.endswith("\n")
        report["entries"] = entries
        report["key_order"] = [list(e.keys()) for e in entries]
        report["item_key_order"] = [[list(i.keys()) for i in e.get("items", [])] for e in entries]
    print(json.dumps(report))


def make(path, spec_path):
    """SPEC is a list of members: {"name", and one of "text", "hex", "zeros" (a size), "json" (any
    value, dumped), optionally "symlink": true (the member is marked as a link to its text)}."""
    with open(spec_path, encoding="utf-8") as f:
        spec = json.load(f)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for m in spec:
            if "zeros" in m:
                data = b"\0" * m["zeros"]
            elif "hex" in m:
                data = bytes.fromhex(m["hex"])
            elif "json" in m:
                data = json.dumps(m["json"]).encode("utf-8")
            elif "raw" in m:
                data = m["raw"].encode("utf-8")
            else:
                data = m.get("text", "").encode("utf-8")
            info = zipfile.ZipInfo(m["name"])
            info.compress_type = zipfile.ZIP_DEFLATED
            if m.get("symlink"):
                info.create_system = 3
                info.external_attr = 0o120777 << 16
            import warnings
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # duplicate names are on purpose
                z.writestr(info, data)


if __name__ == "__main__":
    if sys.argv[1] == "inspect":
        inspect(sys.argv[2])
    elif sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command")
