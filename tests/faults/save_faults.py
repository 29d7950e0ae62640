#!/usr/bin/env python3
"""Fault test of saving drawings with vqnote: saves killed at random points, a disk too small
for the new drawing, and two editors of one drawing at once.

Checks that the drawing is always byte for byte the old or the new one, that no edit is lost
without an error saying so, and that no temporary file of a killed save survives the next save.
Rounds are bounded and the random points come from a fixed seed.

  save_faults.py --vqnote build/bin/vqnote [--kills N] [--editors N] [--seed S]
"""
import argparse
import fcntl
import os
import random
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

LOCKED = "the drawing is being changed by another process"
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def leftovers(directory, keep):
    """Whatever is in directory besides the file named keep and the backup an edit in place
    keeps of it (keep + ".bak"): a save leaves nothing else."""
    return sorted(n for n in os.listdir(directory) if n not in (keep, keep + ".bak"))


def enlarge(data, copies):
    """The drawing with every plain polyline repeated `copies` times under new handles, so that
    its save takes long enough to be killed in the middle (the notes stay as they are)."""
    p = 12
    header_size = struct.unpack_from("<I", data, p)[0]
    header_at = p + 4
    handseed = struct.unpack_from("<Q", data, header_at)[0]
    p = header_at + header_size
    n_classes = struct.unpack_from("<I", data, p)[0]
    p += 4
    names = []
    for _ in range(n_classes):
        strings = []
        for _ in range(4):
            count = struct.unpack_from("<I", data, p)[0]
            strings.append(data[p + 4:p + 4 + 2 * count].decode("utf-16-le"))
            p += 4 + 2 * count
        p += 17
        names.append(strings[0])
    objects_at = p
    n_objects = struct.unpack_from("<I", data, p)[0]
    p += 4
    records = []
    for _ in range(n_objects):
        cls, handle, owner, kind, size = struct.unpack_from("<IQQBI", data, p)
        end = p + 25 + size
        tail = end
        if kind & 0x80:  # an entity's graphics follow its bytes: kept with the record
            tail += 4 + struct.unpack_from("<I", data, end)[0]
        records.append([cls, handle, owner, kind, data[p + 25:end], data[end:tail]])
        p = tail
    out = []
    for rec in records:
        out.append(rec)
        if rec[3] & 0x7F == 2 and names[rec[0]] == "OdDbPolyline":
            for _ in range(copies):
                out.append([rec[0], handseed, rec[2], rec[3], rec[4], rec[5]])
                handseed += 1
    body = bytearray(data[:objects_at])
    struct.pack_into("<Q", body, header_at, handseed)
    body += struct.pack("<I", len(out))
    for cls, handle, owner, kind, rec, tail in out:
        body += struct.pack("<IQQBI", cls, handle, owner, kind, len(rec)) + rec + tail
    return bytes(body) + struct.pack("<I", zlib.crc32(bytes(body)) & 0xFFFFFFFF)


class Drag:
    """One `vqnote drag` of a note, in place."""

    def __init__(self, vqnote, note, grip, by):
        self.args = [vqnote, "drag", None, "--note", note, "--grip", str(grip), "--by", by]

    def command(self, path, *extra):
        args = list(self.args)
        args[2] = path
        return args + list(extra)

    def run(self, path, *extra, **kw):
        return subprocess.run(self.command(path, *extra), capture_output=True, text=True, **kw)

    def start(self, path, *extra, **kw):
        return subprocess.Popen(self.command(path, *extra), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, **kw)


def expected_after(drag_list, base, work):
    """The drawing after the drags, one after the other, starting from base."""
    path = os.path.join(work, "expected.vqd")
    shutil.copyfile(base, path)
    for d in drag_list:
        r = d.run(path)
        if r.returncode != 0:
            sys.exit("setup: a drag failed: " + r.stderr)
    data = read(path)
    os.remove(path)
    return data


def killed_saves(drag, base, old, new, work, rounds, rng):
    work = os.path.join(work, "kills")
    os.mkdir(work)
    path = os.path.join(work, "killed.vqd")
    shutil.copyfile(base, path)
    start = time.monotonic()
    drag.run(path)
    span = time.monotonic() - start
    seen_old = seen_new = left = 0
    for i in range(rounds):
        shutil.copyfile(base, path)
        proc = drag.start(path)
        # Anywhere from start-up to a little after the usual end; the save is in its last part.
        time.sleep(rng.uniform(0.3 * span, 1.05 * span))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        now = read(path)
        if now == old:
            seen_old += 1
        elif now == new:
            seen_new += 1
        else:
            fail("killed save %d: the drawing is neither the old nor the new one" % i)
        if leftovers(work, "killed.vqd"):
            left += 1
            # The next save of that drawing removes what the killed one left.
            shutil.copyfile(base, path)
            r = drag.run(path)
            if r.returncode != 0:
                fail("killed save %d: the next save failed: %s" % (i, r.stderr.strip()))
            if leftovers(work, "killed.vqd"):
                fail("killed save %d: temporary files survive the next save: %s"
                     % (i, leftovers(work, "killed.vqd")))
            for name in leftovers(work, "killed.vqd"):
                os.remove(os.path.join(work, name))
    shutil.rmtree(work)
    print("killed saves: %d rounds (save takes %.0f ms): %d left the old drawing, %d the new; "
          "%d left a temporary file, each removed by the next save"
          % (rounds, span * 1000, seen_old, seen_new, left))


def small_disk(work, kb):
    """A directory on a disk of kb kilobytes: a tmpfs when this process may mount one, else
    None."""
    mount = os.path.join(work, "small")
    os.mkdir(mount)
    if os.geteuid() == 0:
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kb, "tmpfs", mount],
                           capture_output=True)
        if r.returncode == 0:
            return mount
    os.rmdir(mount)
    return None


def full_disk(drag, big, old_big, work, may_mount):
    # Room for the drawing and half of its new copy.
    kb = len(old_big) * 3 // 2048
    mount = small_disk(work, kb) if may_mount else None
    if mount:
        how = "a %d KB tmpfs holding the %.1f MB drawing" % (kb, len(old_big) / 1e6)
        path = os.path.join(mount, "full.vqd")
        directory = mount
        limit = None
    else:
        # Without a mount of its own: a file size limit fails the write the same way (EFBIG
        # instead of ENOSPC).
        how = "RLIMIT_FSIZE of %d KB (no tmpfs mounted)" % (len(old_big) // 2048)
        directory = os.path.join(work, "limited")
        os.mkdir(directory)
        path = os.path.join(directory, "full.vqd")
        limit = len(old_big) // 2

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    try:
        with open(big, "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        r = drag.run(path, preexec_fn=limited if limit else None)
        if r.returncode == 0:
            fail("full disk: the save reported success")
        elif "not saved" not in r.stderr and "cannot save" not in r.stderr:
            fail("full disk: the error does not say the drawing was not saved: " + r.stderr)
        if read(path) != old_big:
            fail("full disk: the drawing changed")
        if leftovers(directory, "full.vqd"):
            fail("full disk: temporary files left: %s" % leftovers(directory, "full.vqd"))
        print("full disk (%s): refused with: %s" % (how, r.stderr.strip()))
    finally:
        if mount:
            subprocess.run(["umount", mount])
        shutil.rmtree(directory if not mount else mount, ignore_errors=True)


def two_editors(a, b, base, work, rounds, rng, only_a, only_b, both):
    work = os.path.join(work, "editors")
    os.mkdir(work)
    path = os.path.join(work, "shared.vqd")
    shutil.copyfile(base, path)
    start = time.monotonic()
    a.run(path)
    span = time.monotonic() - start
    outcomes = {}
    for i in range(rounds):
        shutil.copyfile(base, path)
        first, second = (a, b) if rng.random() < 0.5 else (b, a)
        p1 = first.start(path)
        # The second starts while the first reads, edits or saves.
        time.sleep(rng.uniform(0.0, 0.5 * span))
        p2 = second.start(path)
        e1, e2 = p1.communicate()[1], p2.communicate()[1]
        codes = {first: (p1.returncode, e1), second: (p2.returncode, e2)}
        now = read(path)
        ok_a, ok_b = codes[a][0] == 0, codes[b][0] == 0
        for d, (code, err) in codes.items():
            if code != 0 and LOCKED not in err:
                fail("editors round %d: a drag failed for another reason: %s" % (i, err.strip()))
        # Both saved: the second applied its drag on top of the first, in either order.
        wants = both if ok_a and ok_b else (only_a,) if ok_a else (only_b,) if ok_b else None
        if wants is None:
            wants = (read(base),)
        if now not in wants:
            fail("editors round %d: an edit was lost (exits %d and %d)"
                 % (i, codes[a][0], codes[b][0]))
        if leftovers(work, "shared.vqd"):
            fail("editors round %d: files left: %s" % (i, leftovers(work, "shared.vqd")))
        key = "both saved" if ok_a and ok_b else "one refused"
        outcomes[key] = outcomes.get(key, 0) + 1

    # An editor that does not get the lock in time fails and says why; the drawing keeps the
    # other editor's content.
    shutil.copyfile(base, path)
    with open(path, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        r = a.run(path, "--lock-wait", "0.2")
    if r.returncode == 0 or LOCKED not in r.stderr:
        fail("a locked drawing was edited: exit %d, %s" % (r.returncode, r.stderr.strip()))
    if read(path) != read(base):
        fail("a locked drawing changed")
    # A save onto a drawing that another process is changing (a drag with -o) waits for it
    # and then fails the same way, without touching it.
    other = os.path.join(work, "other.vqd")
    with open(other, "wb") as f:
        f.write(b"not yet replaced")
    with open(other, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        saved = a.run(path, "-o", other)
    if saved.returncode == 0 or LOCKED not in saved.stderr:
        fail("a save replaced a locked drawing: exit %d, %s"
             % (saved.returncode, saved.stderr.strip()))
    if read(other) != b"not yet replaced":
        fail("a locked drawing was replaced")
    if leftovers(work, "shared.vqd") != ["other.vqd"]:
        fail("files left by the refused save: %s" % leftovers(work, "shared.vqd"))
    shutil.rmtree(work)
    print("two editors: %d rounds: %s; a held lock refused an edit with: %s; and a save with: %s"
          % (rounds, ", ".join("%s %d" % kv for kv in sorted(outcomes.items())),
             r.stderr.strip(), saved.stderr.strip()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vqnote", required=True)
    ap.add_argument("--kills", type=int, default=40)
    ap.add_argument("--editors", type=int, default=20)
    ap.add_argument("--seed", type=int, default=11)
    ap.add_argument("--copies", type=int, default=2500, help="polyline copies in the big drawing")
    ap.add_argument("--no-mount", action="store_true", help="use the file size limit for the full disk")
    opts = ap.parse_args()
    rng = random.Random(opts.seed)
    work = tempfile.mkdtemp(prefix="vq-save-faults-")
    try:
        demo = os.path.join(work, "demo")
        subprocess.run([opts.vqnote, "demo", "--out", demo], check=True, stdout=subprocess.DEVNULL)
        base = os.path.join(work, "base.vqd")
        shutil.copyfile(os.path.join(demo, "demo.vqd"), base)
        shutil.rmtree(demo)
        big = os.path.join(work, "big.vqd")
        with open(big, "wb") as f:
            f.write(enlarge(read(base), opts.copies))

        a = Drag(opts.vqnote, "line-window", 2, "0,50")
        b = Drag(opts.vqnote, "arrow-door", 2, "10,0")
        old, old_big = read(base), read(big)
        new = expected_after([a], base, work)
        new_big = expected_after([a], big, work)
        if expected_after([a], base, work) != new:
            sys.exit("setup: the same drag saves different bytes twice")

        for name, src, o, n in (("small", base, old, new), ("big", big, old_big, new_big)):
            print("%s drawing (%.1f MB): " % (name, len(o) / 1e6), end="")
            killed_saves(a, src, o, n, work, opts.kills, rng)
        full_disk(a, big, old_big, work, not opts.no_mount)
        # Two editors of the big drawing, whose saves take long enough to overlap.
        only_a = new_big
        only_b = expected_after([b], big, work)
        # The two orders differ in the graphics saved with the note dragged second: each save
        # draws what changed in the view of its own drag.
        both = (expected_after([a, b], big, work), expected_after([b, a], big, work))
        if expected_after([a, b], big, work) != both[0]:
            sys.exit("setup: the same two drags save different bytes twice")
        two_editors(a, b, big, work, opts.editors, rng, only_a, only_b, both)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all drawings were the old or the new one; no edit was lost silently")
    return 0


if __name__ == "__main__":
    sys.exit(main())
