#!/usr/bin/env python3
"""An exported Windows program read back by an independent reader (pefile):
its version strings and numbers are the manifest's, its icon group holds the
brochure's icon pictures byte for byte, the resources it had besides (its
manifest) are kept, its checksum is right, and the brochure's pack is what
follows its last section, exactly.

    pe_readback.py PROGRAM.exe x64|x86 BROCHURE_DIR DRAWN_DIR PACK

Prints one line per check; exits 1 if any failed."""
import json
import os
import sys

import pefile

program, arch, brochure, drawn, pack_file = sys.argv[1:6]
manifest = json.load(open(os.path.join(brochure, "brochure.json"), encoding="utf-8"))
failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else f" ({detail})"))
    failures += 0 if ok else 1


data = open(program, "rb").read()
pe = pefile.PE(data=data)
machine = {"x64": 0x8664, "x86": 0x14C}[arch]
check(f"it is a {arch} program", pe.FILE_HEADER.Machine == machine, hex(pe.FILE_HEADER.Machine))

strings = {}
for info in getattr(pe, "FileInfo", []) or []:
    for entry in info:
        for table in getattr(entry, "StringTable", []):
            strings.update({k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()})
maker = manifest.get("maintainer", "").split(" <")[0]
expected = {
    "ProductName": manifest["name"],
    "FileDescription": manifest["name"],
    "ProductVersion": manifest["version"],
    "FileVersion": manifest["version"],
    "CompanyName": maker,
    "OriginalFilename": os.path.basename(program),
}
for key, value in expected.items():
    check(f"its {key} is '{value}'", strings.get(key) == value, f"read {strings.get(key)!r}")
numbers = [int(p) for p in manifest["version"].split(".")][:4] + [0] * 4
fixed = pe.VS_FIXEDFILEINFO[0]
check("its numeric file and product versions are the manifest's",
      (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS)
      == ((numbers[0] << 16 | numbers[1]), (numbers[2] << 16 | numbers[3])) * 2,
      f"{fixed.FileVersionMS:#x} {fixed.FileVersionLS:#x}")


def resources(type_id):
    """{name id: bytes} of one resource type."""
    found = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if t.id != type_id:
            continue
        for name in t.directory.entries:
            for language in name.directory.entries:
                d = language.data.struct
                found[name.id] = pe.get_data(d.OffsetToData, d.Size)
    return found


def picture(kind):
    named = manifest.get("pictures", {}).get(kind)
    return open(os.path.join(brochure, named) if named else os.path.join(drawn, kind + ".png"), "rb").read()


icons, groups = resources(pefile.RESOURCE_TYPE["RT_ICON"]), resources(pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
check("it has one icon group", len(groups) == 1, f"{len(groups)} groups")
shown = []
for group in groups.values():
    count = int.from_bytes(group[4:6], "little")
    for i in range(count):
        entry = group[6 + 14 * i: 20 + 14 * i]
        shown.append(icons.get(int.from_bytes(entry[12:14], "little")))
check("its icon group shows the brochure's icon and large icon, byte for byte",
      shown == [picture("icon"), picture("icon_large")], f"{len(shown)} entries")
check("its own manifest resource is kept", len(resources(pefile.RESOURCE_TYPE["RT_MANIFEST"])) == 1)
align = pe.OPTIONAL_HEADER.SectionAlignment
image_end = max(s.VirtualAddress + max(s.Misc_VirtualSize, s.SizeOfRawData) for s in pe.sections)
check("its image size covers every section (Windows loads no more)",
      pe.OPTIONAL_HEADER.SizeOfImage == (image_end + align - 1) // align * align,
      f"{pe.OPTIONAL_HEADER.SizeOfImage:#x} for sections ending at {image_end:#x}")
rsrc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2]
last = max(pe.sections, key=lambda s: s.VirtualAddress)
check("its resources are the last section", rsrc.VirtualAddress == last.VirtualAddress, f"{rsrc.VirtualAddress:#x}")
check("its checksum is right", pe.verify_checksum(), f"{pe.OPTIONAL_HEADER.CheckSum:#x}")

end = max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections)
pack = open(pack_file, "rb").read()
check("the brochure's pack follows its last section, exactly", data[end:] == pack,
      f"{len(data) - end} bytes after the sections, the pack has {len(pack)}")
sys.exit(1 if failures else 0)
