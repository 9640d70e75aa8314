#!/usr/bin/env python3
"""Writes a settings file with 100,000 source files, 100,000 source folders and 3 destinations.

Usage: make_big_store.py CONFIG_HOME [FILES [FOLDERS [DESTINATIONS]]]; FOLDERS defaults to FILES,
and without DESTINATIONS the three fixed ones are written."""
import os
import sys

home = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
folder_count = int(sys.argv[3]) if len(sys.argv) > 3 else count
folder = os.path.join(home, "Quillmere")
os.makedirs(folder, exist_ok=True)
sep = "||MySeparator123||"
files = "".join(f"/home/user/documents/project-{i // 100:04d}/report-{i:06d}.txt{sep}Is File;"
                for i in range(count))
folders = "".join(f"/home/user/pictures/album-{i:06d}/{sep}Is Folder;"
                  for i in range(folder_count))
if len(sys.argv) > 4:
    dests = "".join(f"/mnt/backup/destination-{i:06d}/;" for i in range(int(sys.argv[4])))
else:
    dests = "/mnt/backup/;/media/usb/copies/;/srv/mirror/replicanto/;"
with open(os.path.join(folder, "Replicanto.conf"), "w") as out:
    out.write("[General]\n")
    out.write(f'Listview1="{files}"\n')
    out.write(f'Listview5="{folders}"\n')
    out.write(f'Listview2="{dests}"\n')
