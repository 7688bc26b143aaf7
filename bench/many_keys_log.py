#!/usr/bin/env python3
"""Writes a log writer description (standard output) of one server that names
a feature key per project: KEYS keys over about a hundred days, licences held
for days, now and then a denial. Piped into kdk-logwriter it makes a log of
about 30 MB for 130,000 keys:

    bench/many_keys_log.py [KEYS] [USERS] | kdk-logwriter -o many-keys.log -
"""
import random
import sys

keys = int(sys.argv[1]) if len(sys.argv) > 1 else 130000
users = int(sys.argv[2]) if len(sys.argv) > 2 else 400
rng = random.Random(1)
out = sys.stdout
out.write('defaults layout=2 texta=ws-cad-07 step=60\n')
out.write('startup session=1 version=2 date="Mon Jan  6 08:00:00 2025"\n')
lines = 0
for key in range(keys):
    feature = f"prj{key:06d}"
    user = f"u{rng.randrange(users):04d}"
    out.write(f"record feature={feature} user={user} status=0\n")
    hold = rng.randrange(3600, 20 * 86400)
    tokens = rng.choice((1, 1, 1, 2, 4))
    out.write(f"record feature={feature} user={user} status=2 tokens={tokens} duration={hold}\n")
    if rng.random() < 0.1:
        out.write(f"record feature={feature} user={user} status=1\n")
    lines += 2
    if lines % 6000 < 2:
        out.write("shutdown\nstartup version=2\n")
out.write("shutdown\n")
