#!/usr/bin/env python3
"""A hostile run against a velmo-server binary (or several), with figures at the end.

    scripts/hostile-probe.py --server build/release/src/server/velmo-server \\
        --pg "host=/tmp/velmo-pg/socket port=5432 user=postgres dbname=postgres" [--json]

With --server given twice (the old binary, then the new one) both are probed in
one run, one after the other, and the table shows their figures side by side.

It makes a database of its own on the PostgreSQL cluster (dropped afterwards),
starts the server on it with the shipped defaults on a free loopback port, plus
the settings given with --set SECTION/KEY=VALUE (a loopback run sends every
connection from 127.0.0.1, so a per-address connection limit has to be raised
that way, e.g. --set connections/maxPerAddress=20000) and those a phase needs
(printed), and runs these phases, each on a fresh server process and each
bounded in time:

  health   /health latency (probed every 50 ms) while 1,000 idle sockets, 100
           slow-header connections, 8 dripping uploads and 16 parallel
           sign-ups are held open
  memory   the server's peak resident memory through an event replay of
           300 x 1 MiB changes (one stream, then four), a listing of those 300
           documents, and 16 unauthenticated 99 MiB bodies on a path no route has
           (each on a server of its own; a server past --rss-cap-mib, 6,000 MiB
           by default, is killed, so that a fault does not starve the machine)
  streams  10,000 open event streams: resident memory with them open and the
           time from a document write to its change event on the owner's streams
  hostile  forged X-Velmo-Client, the forged-membership batch, a removed member
           writing again, a truncated upload, ranges, Transfer-Encoding with
           Content-Length, a retried add with the same batch id

Every outcome is what was observed ("refused", "allowed", "timeout", a status),
next to what a server that holds is expected to do. The load average is noted
with every figure (the figures of a busy machine are timings of a busy machine).
Accounts and sessions are put into the database directly (the load program does
the same), so that no phase depends on sign-up being open or fast.

Only the Python standard library is used; psql (PostgreSQL's client) makes and
drops the database and seeds the accounts.
"""

import argparse
import asyncio
import base64
import hashlib
import http.client
import json
import os
import secrets
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

MiB = 1024 * 1024
DOCUMENT_TEXT = MiB - 64  # a document's text member: the document stays under the 1 MiB limit
RESULTS = []  # rows of the final table
CURRENT = {"server": ""}  # the binary the rows being recorded belong to


# ----------------------------------------------------------------------------
# CBOR: maps, texts, byte strings, integers, arrays, booleans and null.

def cbor_encode(value):
    def head(major, n):
        if n < 24:
            return bytes([major << 5 | n])
        for extra, size, fmt in ((24, 1, ">B"), (25, 2, ">H"), (26, 4, ">I"), (27, 8, ">Q")):
            if n < 1 << (8 * size):
                return bytes([major << 5 | extra]) + struct.pack(fmt, n)
        raise ValueError("integer too large for CBOR")

    if value is None:
        return b"\xf6"
    if value is True:
        return b"\xf5"
    if value is False:
        return b"\xf4"
    if isinstance(value, int):
        return head(0, value) if value >= 0 else head(1, -1 - value)
    if isinstance(value, (bytes, bytearray)):
        return head(2, len(value)) + bytes(value)
    if isinstance(value, str):
        raw = value.encode("utf-8")
        return head(3, len(raw)) + raw
    if isinstance(value, (list, tuple)):
        return head(4, len(value)) + b"".join(cbor_encode(v) for v in value)
    if isinstance(value, dict):
        return head(5, len(value)) + b"".join(cbor_encode(k) + cbor_encode(v) for k, v in value.items())
    raise TypeError(f"no CBOR form for {type(value).__name__}")


def cbor_decode(data):
    """One CBOR item taking all of data; ValueError otherwise."""
    def item(pos, depth):
        if depth > 200:
            raise ValueError("nested too deeply")
        if pos >= len(data):
            raise ValueError("truncated")
        first = data[pos]
        major, info = first >> 5, first & 31
        pos += 1
        if major == 7:
            simple = {20: False, 21: True, 22: None, 23: None}
            if info in simple:
                return simple[info], pos
            if info in (25, 26, 27):
                size, fmt = {25: (2, ">e"), 26: (4, ">f"), 27: (8, ">d")}[info]
                if pos + size > len(data):
                    raise ValueError("truncated")
                return struct.unpack(fmt, data[pos:pos + size])[0], pos + size
            raise ValueError(f"simple value {info}")
        if info < 24:
            n = info
        elif info <= 27:
            size = 1 << (info - 24)
            if pos + size > len(data):
                raise ValueError("truncated")
            n = int.from_bytes(data[pos:pos + size], "big")
            pos += size
        else:
            raise ValueError("indefinite lengths are not read here")
        if major == 0:
            return n, pos
        if major == 1:
            return -1 - n, pos
        if major in (2, 3):
            if pos + n > len(data):
                raise ValueError("truncated")
            raw = data[pos:pos + n]
            return (bytes(raw) if major == 2 else raw.decode("utf-8")), pos + n
        if major == 4:
            out = []
            for _ in range(n):
                v, pos = item(pos, depth + 1)
                out.append(v)
            return out, pos
        if major == 5:
            out = {}
            for _ in range(n):
                k, pos = item(pos, depth + 1)
                v, pos = item(pos, depth + 1)
                out[k] = v
            return out, pos
        if major == 6:  # a tag: the tagged item stands for itself here
            return item(pos, depth + 1)
        raise ValueError("unknown major type")

    value, end = item(0, 0)
    if end != len(data):
        raise ValueError("trailing bytes")
    return value


# ----------------------------------------------------------------------------
# Small helpers: the table, the load average, percentiles.

def loadavg():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "?"


def record(phase, measure, value, expected=""):
    row = {"server": CURRENT["server"], "phase": phase, "measure": measure, "value": value, "expected": expected,
           "load": loadavg()}
    RESULTS.append(row)
    print(f"  [{phase}] {measure}: {value}" + (f"   (expected: {expected})" if expected else "")
          + f"   load {row['load']}", flush=True)


def percentile(values, p):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * len(ordered)))]


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.1f} ms"


def say(text):
    print(text, flush=True)


# ----------------------------------------------------------------------------
# The database (through psql) and the server process.

class Database:
    """A database of the probe's own on the cluster; dropped by drop()."""

    def __init__(self, conninfo):
        self.admin = conninfo
        self.name = "velmo_probe_" + secrets.token_hex(6)
        self.conninfo = f"{conninfo} dbname={self.name}"
        self.psql(f"CREATE DATABASE {self.name}", admin=True)

    def psql(self, sql, admin=False, timeout=300):
        done = subprocess.run(["psql", self.admin if admin else self.conninfo, "-v", "ON_ERROR_STOP=1", "-Atq", "-f", "-"],
                              input=sql, capture_output=True, text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError(f"psql failed: {done.stderr.strip()}")
        return done.stdout

    def drop(self):
        try:
            self.psql(f"DROP DATABASE IF EXISTS {self.name} WITH (FORCE)", admin=True)
        except Exception as error:  # the run's figures still count
            say(f"cannot drop {self.name}: {error}")


class Account:
    def __init__(self, uid, token):
        self.uid, self.token = uid, token


def seed_accounts(db, uids):
    """Accounts with a session each, written straight into the database."""
    accounts, rows_accounts, rows_sessions = {}, [], []
    for uid in uids:
        raw = secrets.token_bytes(32)
        digest = hashlib.blake2b(raw, digest_size=32).hexdigest()  # the server's keyless token hash
        accounts[uid] = Account(uid, raw.hex())
        rows_accounts.append(f"('{uid}', '{uid}@probe.example', '{uid}@probe.example', 'password')")
        rows_sessions.append(f"('\\x{digest}'::bytea, '{uid}', now() + interval '1 day')")
    for start in range(0, len(uids), 1000):
        db.psql("BEGIN;\nINSERT INTO accounts (uid, email, email_key, provider) VALUES "
                + ",\n".join(rows_accounts[start:start + 1000]) + ";\n"
                + "INSERT INTO sessions (token_hash, uid, expires_at) VALUES "
                + ",\n".join(rows_sessions[start:start + 1000]) + ";\nCOMMIT;\n")
    return accounts


class Server:
    """velmo-server on a free loopback port with the shipped defaults plus `settings`."""

    def __init__(self, binary, db, settings, workdir, label):
        self.binary, self.db, self.settings, self.label = binary, db, settings, label
        self.config = os.path.join(workdir, f"{label}.conf")
        self.log = os.path.join(workdir, f"{label}.log")
        self.process = None
        self.port = None

    def write_config(self):
        sections = {"server": {"listen": "127.0.0.1", "port": "0"},
                    "database": {"connection": f'"{self.db.conninfo}"'}}
        for key, value in self.settings.items():
            section, name = key.split("/", 1)
            sections.setdefault(section, {})[name] = value
        with open(self.config, "w") as f:
            for section, values in sections.items():
                f.write(f"[{section}]\n" + "".join(f"{k} = {v}\n" for k, v in values.items()))

    def start(self, timeout=60):
        self.write_config()
        log = open(self.log, "ab")
        self.process = subprocess.Popen([self.binary, "--config", self.config], stdout=subprocess.PIPE, stderr=log)
        log.close()
        line = []
        found = threading.Event()

        def read_first_line():
            for raw in self.process.stdout:
                line.append(raw.decode(errors="replace"))
                if "listening on" in line[-1]:
                    found.set()
                    break
            found.set()
            for _ in self.process.stdout:  # keep the pipe drained
                pass

        threading.Thread(target=read_first_line, daemon=True).start()
        if not found.wait(timeout) or not line or "listening on" not in line[-1]:
            self.kill()
            raise RuntimeError(f"{self.label}: the server did not start; see {self.log}")
        self.port = int(line[-1].strip().rsplit(":", 1)[1])
        return self

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def memory_kib(self):
        """(VmRSS, VmHWM) in KiB, or (None, None) once the process is gone."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])
        except (OSError, KeyError, ValueError):
            return None, None

    def threads(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))
        except (OSError, StopIteration, ValueError):
            return None

    def reset_peak(self):
        """Starts VmHWM afresh (Linux: 5 > /proc/PID/clear_refs)."""
        try:
            with open(f"/proc/{self.pid}/clear_refs", "w") as f:
                f.write("5")
        except OSError:
            pass

    def stop(self):
        if not self.alive():
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(15)
        except subprocess.TimeoutExpired:
            self.kill()

    def kill(self):
        if self.alive():
            self.process.kill()
            self.process.wait(15)


class MemoryWatch:
    """Samples the server's resident memory every 50 ms; kills the server past cap_mib
    (a fault that would take the machine's memory from the other processes on it)."""

    def __init__(self, server, cap_mib):
        self.server, self.cap_kib = server, cap_mib * 1024
        self.peak_kib, self.killed = 0, False
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            rss, _ = self.server.memory_kib()
            if rss is None:
                return
            self.peak_kib = max(self.peak_kib, rss)
            if rss > self.cap_kib:
                self.killed = True
                self.server.kill()
                return
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join(2)
        _, hwm = self.server.memory_kib()
        if hwm:
            self.peak_kib = max(self.peak_kib, hwm)
        return self.peak_kib


# ----------------------------------------------------------------------------
# HTTP over plain sockets, with a deadline on everything.

class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def cbor(self):
        try:
            return cbor_decode(self.body)
        except (ValueError, UnicodeDecodeError):
            return None


def request(port, method, path, body=b"", headers=None, timeout=20.0, keep_body=True):
    """One request on a fresh connection. Answer, or None when the deadline passed or the
    connection broke (the caller reports "timeout"/"closed" from that)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    deadline = time.monotonic() + timeout
    try:
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        chunks = []
        while True:
            if time.monotonic() > deadline:
                raise TimeoutError
            part = response.read(MiB)
            if not part:
                break
            if keep_body:
                chunks.append(part)
        return Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, b"".join(chunks))
    except (OSError, http.client.HTTPException, TimeoutError):
        return None
    finally:
        conn.close()


def api(port, account, route, body, client_id=None, timeout=60.0):
    headers = {"Content-Type": "application/cbor"}
    if account:
        headers["Authorization"] = f"Bearer {account.token}"
    if client_id:
        headers["X-Velmo-Client"] = client_id
    return request(port, "POST", route, cbor_encode(body), headers, timeout)


def batch(port, account, operations, client_id=None, extra=None, timeout=60.0):
    body = {"operations": operations}
    body.update(extra or {})
    return api(port, account, "/v1/documents/batch", body, client_id, timeout)


def op(kind, path, data=None):
    out = {"op": kind, "path": path}
    if data is not None:
        out["data"] = cbor_encode(data)
    return out


def statuses(answer):
    """A batch's outcome per operation: "ok" or the status it failed with."""
    if answer is None:
        return "no answer"
    if answer.status != 200:
        return f"HTTP {answer.status}"
    body = answer.cbor() or {}
    return [("ok" if "error" not in r else r.get("status", r.get("error"))) for r in body.get("results", [])]


def read_health(port, timeout):
    began = time.monotonic()
    answer = request(port, "GET", "/health", timeout=timeout)
    return time.monotonic() - began if answer is not None and answer.status == 200 else None


def wait_healthy(port, budget):
    """Seconds until /health answers 200, or None after budget seconds."""
    began = time.monotonic()
    while time.monotonic() - began < budget:
        if read_health(port, min(5.0, budget)) is not None:
            return time.monotonic() - began
        time.sleep(0.2)  # polling a server that is catching up; bounded by budget
    return None


def connect(port, timeout=5.0):
    return socket.create_connection(("127.0.0.1", port), timeout=timeout)


def closed_by_peer(sock):
    """Whether the other end has closed (or reset) the connection, without waiting."""
    try:
        sock.setblocking(False)
        sock.recv(65536)  # an end, or an answer to a request never finished (408, 431): over either way
        return True
    except BlockingIOError:
        return False
    except OSError:
        return True


def read_head(sock, deadline):
    """The status and headers of an answer on sock, and what followed them."""
    data = b""
    while b"\r\n\r\n" not in data:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        part = sock.recv(65536)
        if not part:
            raise ConnectionError("closed")
        data += part
        if len(data) > 1 << 20:
            raise ConnectionError("endless headers")
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            headers[k.strip().lower()] = v.strip()
    return int(lines[0].split()[1]), headers, rest


class Dechunker:
    """Undoes Transfer-Encoding: chunked as the bytes come (or passes them through)."""

    def __init__(self, chunked):
        self.chunked, self.buffer, self.left, self.done = chunked, b"", 0, False

    def feed(self, data):
        if not self.chunked:
            return data
        self.buffer += data
        out = []
        while self.buffer and not self.done:
            if self.left > 0:
                part = self.buffer[:self.left]
                out.append(part)
                self.left -= len(part)
                self.buffer = self.buffer[len(part):]
                continue
            end = self.buffer.find(b"\r\n", 2 if self.buffer.startswith(b"\r\n") else 0)
            if end < 0:
                break
            line = self.buffer[:end].strip()
            self.buffer = self.buffer[end + 2:]
            if not line:
                continue
            self.left = int(line.split(b";")[0], 16)
            self.done = self.left == 0
        return b"".join(out)


def change_fields(data):
    """A change event's data without its document (which can be megabytes of base64)."""
    start = data.find(b'"document":"')
    if start >= 0:
        end = data.find(b'"', start + 12)
        data = data[:start] + b'"document":null' + data[end + 1:]
    try:
        return json.loads(data)
    except ValueError:
        return None


# ----------------------------------------------------------------------------
# Event streams read with plain sockets (the few of the hostile checks).

class EventReader:
    """One GET /v1/events, read on a thread of its own until close()."""

    def __init__(self, port, account, client_id=None, after=None, timeout=20.0):
        self.changes_seen = []  # the change events' fields, without their documents
        self.resets = 0
        self.ready = threading.Event()
        self.ready_seq, self.bytes = None, 0
        self.closed = False
        path = "/v1/events" + (f"?after={after}" if after is not None else "")
        head = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {account.token}\r\n"
        if client_id:
            head += f"X-Velmo-Client: {client_id}\r\n"
        self.sock = connect(port)
        self.sock.sendall((head + "\r\n").encode())
        self.status = None
        self.thread = threading.Thread(target=self.run, args=(time.monotonic() + timeout,), daemon=True)
        self.thread.start()

    def run(self, deadline):
        try:
            self.status, headers, part = read_head(self.sock, deadline)
        except (OSError, ConnectionError):
            self.ready.set()
            return
        body = Dechunker("chunked" in headers.get("transfer-encoding", "").lower())
        self.sock.settimeout(0.5)
        pending = b""
        while not self.closed:
            if not part:
                try:
                    part = self.sock.recv(1 << 20)
                except socket.timeout:
                    continue
                except OSError:
                    break
                if not part:
                    break
            self.bytes += len(part)
            pending += body.feed(part)
            part = b""
            while b"\n\n" in pending:
                block, pending = pending.split(b"\n\n", 1)
                self.take(block)
        self.ready.set()

    def take(self, block):
        name, data = None, b""
        for line in block.split(b"\n"):
            if line.startswith(b": ready"):
                self.ready_seq = int(line.split()[-1])
                self.ready.set()
            elif line.startswith(b"event:"):
                name = line[6:].strip()
            elif line.startswith(b"data:"):
                data = line[5:].strip()
        if name == b"change":
            fields = change_fields(data)
            if fields is not None:
                self.changes_seen.append(fields)
        elif name == b"reset":
            self.resets += 1
            self.ready.set()

    def changes(self):
        return list(self.changes_seen)

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [c for c in self.changes() if predicate(c)]
            if found:
                return found[0]
            if self.closed or not self.thread.is_alive():
                return None
            time.sleep(0.05)  # polling the reader thread's list, bounded by timeout
        return None

    def close(self):
        self.closed = True
        try:
            self.sock.close()
        except OSError:
            pass
        self.thread.join(2)


def newest_seq(port, account):
    """The change log's newest sequence number as a fresh stream reports it."""
    stream = EventReader(port, account)
    try:
        stream.ready.wait(20)
        return stream.ready_seq
    finally:
        stream.close()


# ----------------------------------------------------------------------------
# Phase: /health while the server is held by slow and idle peers.

def phase_health(ctx):
    say("== health: /health every 50 ms under 1,000 idle sockets, 100 slow headers, 8 drips, 16 sign-ups")
    server = ctx.start_server("health")
    port = server.port
    drip_account = ctx.accounts["pdrip"]
    stop = threading.Event()
    latencies, timeouts, in_flight = [], [0], threading.Semaphore(400)
    probe_timeout = ctx.args.probe_timeout

    def one_probe():
        sent = time.monotonic()
        try:
            took = read_health(port, probe_timeout)
            if sent < began[0]:
                return  # a baseline probe, before the peers came
            if took is None:
                timeouts[0] += 1
            else:
                latencies.append(took)
        finally:
            in_flight.release()

    def prober():
        while not stop.is_set():
            if in_flight.acquire(blocking=False):
                threading.Thread(target=one_probe, daemon=True).start()
            time.sleep(0.05)

    held = {"idle": [], "slow": [], "drip": []}
    closed_by_server = {"slow": 0, "drip": 0}
    drip_answers = []

    def slow_headers():
        text = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 100000
        at = 0
        while not stop.wait(1.0):
            for sock in list(held["slow"]):
                try:
                    sock.send(text[at:at + 1])
                except OSError:
                    held["slow"].remove(sock)
                    closed_by_server["slow"] += 1
            at += 1

    def drips():
        while not stop.wait(3.0):
            for sock in list(held["drip"]):
                try:
                    sock.send(b"x")
                except OSError:
                    held["drip"].remove(sock)
                    closed_by_server["drip"] += 1
                    try:
                        sock.settimeout(0.2)
                        drip_answers.append(sock.recv(200).split(b"\r\n", 1)[0].decode("latin-1"))
                    except OSError:
                        pass

    signups = []

    def sign_up(i):
        began = time.monotonic()
        email = f"signup-{secrets.token_hex(4)}-{i}@probe.example"
        answer = api(port, None, "/v1/auth/sign-up", {"email": email, "password": secrets.token_hex(12)},
                     timeout=probe_timeout * 4)
        signups.append((time.monotonic() - began, answer.status if answer else "timeout"))

    began = [float("inf")]
    threading.Thread(target=prober, daemon=True).start()
    time.sleep(1.0)  # a baseline second of probes before the peers arrive
    began[0] = time.monotonic()
    for _ in range(1000):
        try:
            held["idle"].append(connect(port, 2.0))
        except OSError:
            pass
    for _ in range(100):
        try:
            held["slow"].append(connect(port, 2.0))
        except OSError:
            pass
    for i in range(8):
        try:
            sock = connect(port, 2.0)
            sock.sendall((f"POST /v1/files?folder=drip&name=d{i}.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          f"Authorization: Bearer {drip_account.token}\r\nContent-Type: application/octet-stream\r\n"
                          f"Content-Length: {MiB}\r\n\r\n").encode())
            held["drip"].append(sock)
        except OSError:
            pass
    opened = {k: len(v) for k, v in held.items()}
    threading.Thread(target=slow_headers, daemon=True).start()
    threading.Thread(target=drips, daemon=True).start()
    signers = [threading.Thread(target=sign_up, args=(i,), daemon=True) for i in range(16)]
    for t in signers:
        t.start()
    set_up = time.monotonic() - began[0]
    stop.wait(ctx.args.hold)
    stop.set()
    idle_closed = sum(1 for sock in held["idle"] if closed_by_peer(sock))
    for t in signers:
        t.join(max(0.1, probe_timeout * 4 - (time.monotonic() - began[0])))
    for sockets in held.values():
        for sock in sockets:
            sock.close()
    settled = time.monotonic() + probe_timeout + 10  # every probe ends within its own timeout
    for _ in range(400):
        in_flight.acquire(timeout=max(0.0, settled - time.monotonic()))
    recovery = wait_healthy(port, 60)
    answered = len(latencies)
    record("health", "peers held open (idle/slow/drip)",
           f"{opened['idle']}/{opened['slow']}/{opened['drip']} (set up in {set_up:.1f} s, held {ctx.args.hold:.0f} s)")
    record("health", "/health probes answered / timed out",
           f"{answered} / {timeouts[0]} (timeout {probe_timeout:.0f} s)", "all answered")
    worst = f">{probe_timeout:.0f} s (timeout)" if timeouts[0] else ms(max(latencies) if latencies else None)
    record("health", "/health max", worst, "< 100 ms")
    all_probes = latencies + [probe_timeout] * timeouts[0]
    p99 = percentile(all_probes, 0.99)
    record("health", "/health p99 (timeouts counted as the timeout)", ms(p99), "< 100 ms")
    record("health", "/health p50", ms(percentile(all_probes, 0.5)))
    record("health", "idle / slow-header / drip connections closed by the server",
           f"{idle_closed}/{opened['idle']}, {closed_by_server['slow']}/{opened['slow']}, "
           f"{closed_by_server['drip']}/{opened['drip']} (drip answers: {drip_answers or '-'})",
           "closed (header and body deadlines)")
    codes = {}
    for _, status in signups:
        codes[status] = codes.get(status, 0) + 1
    record("health", "16 parallel sign-ups: outcomes, slowest",
           f"{codes}, slowest {max((s for s, _ in signups), default=0):.1f} s")
    record("health", "/health again after the peers left", "timeout (60 s)" if recovery is None else f"after {recovery:.1f} s")
    ctx.stop_server(server)


# ----------------------------------------------------------------------------
# Phase: peak resident memory through big replays, listings and bodies.

def write_big_documents(port, account, collection, count):
    """count documents of about 1 MiB each, in batches as large as the server takes."""
    filler = base64.b64encode(os.urandom(DOCUMENT_TEXT))[:DOCUMENT_TEXT].decode()
    per_batch, written = 15, 0
    while written < count:
        n = min(per_batch, count - written)
        ops = [op("replace", f"{collection}/big{written + i:04d}", {"n": written + i, "text": filler}) for i in range(n)]
        answer = batch(port, account, ops, timeout=120)
        if answer is not None and answer.status == 413 and per_batch > 1:
            per_batch //= 2
            continue
        if answer is None or answer.status != 200:
            raise RuntimeError(f"writing the big documents failed: {answer.status if answer else 'no answer'}")
        written += n
    return written


def replay(port, account, after, streams, expected, budget):
    """streams parallel event streams resuming after `after`; how many changes each saw."""
    readers = []
    try:
        for _ in range(streams):
            readers.append(EventReader(port, account, after=after, timeout=budget))
    except (OSError, ConnectionError):
        pass
    deadline = time.monotonic() + budget
    while time.monotonic() < deadline and any(r.thread.is_alive() for r in readers):
        if all(len(r.changes_seen) >= expected or r.resets for r in readers):
            break
        time.sleep(0.1)  # polling the readers' counts, bounded by budget
    seen = [len(r.changes_seen) for r in readers]
    resets = sum(r.resets for r in readers)
    answers = [r.status or "none" for r in readers]
    ended = "" if all(n >= expected for n in seen) or resets else (
        f", the {budget:.0f} s budget ran out" if time.monotonic() >= deadline else ", the streams ended early")
    for r in readers:
        r.close()
    return seen, resets, answers, ended


def listing_head(port, account, collection, budget):
    """Lists a collection, reading the answer without keeping it: status, bytes, documents."""
    sock = connect(port)
    body = cbor_encode({"collection": collection})
    sock.sendall((f"POST /v1/documents/list HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {account.token}\r\n"
                  f"Content-Type: application/cbor\r\nContent-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode()
                 + body)
    deadline = time.monotonic() + budget
    try:
        status, headers, rest = read_head(sock, deadline)
        first, last, total = rest, rest[-256:], len(rest)
        while time.monotonic() < deadline:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            part = sock.recv(1 << 20)
            if not part:
                break
            total += len(part)
            last = (last + part)[-256:]
            if len(first) < 64:
                first += part
        # {"documents": [ ... ]} with the array's length right after the key.
        count = None
        marker = first.find(b"documents")
        if marker >= 0 and marker + 9 < len(first):
            info = first[marker + 9]
            if info >> 5 == 4:
                small = info & 31
                count = small if small < 24 else int.from_bytes(first[marker + 10:marker + 10 + (1 << (small - 24))], "big")
        # A paged answer ends with where the next page starts.
        return status, total, count, b"next" in last
    except (OSError, ConnectionError):
        return "timeout/closed", 0, None, False
    finally:
        sock.close()


def big_body(port, size, outcomes):
    """An unauthenticated body of size bytes on a path no route has."""
    sent = 0
    try:
        sock = connect(port)
        sock.settimeout(15)
        sock.sendall((f"POST /probe/nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/cbor\r\n"
                      f"Content-Length: {size}\r\n\r\n").encode())
        chunk = b"\0" * MiB
        while sent < size:
            sock.sendall(chunk[:min(MiB, size - sent)])
            sent += min(MiB, size - sent)
    except OSError:
        pass
    try:
        status, _, _ = read_head(sock, time.monotonic() + 15)
        outcomes.append((status, sent))
    except (OSError, ConnectionError, UnboundLocalError):
        outcomes.append(("closed", sent))
    finally:
        try:
            sock.close()
        except (OSError, UnboundLocalError):
            pass


def measured(ctx, label, action):
    """Runs action(port) on a fresh server under a memory watch and records its peak:
    a server of its own each, so that what one probe left behind does not count for the next."""
    server = ctx.start_server("memory")
    start_rss, _ = server.memory_kib()
    server.reset_peak()
    watch = MemoryWatch(server, ctx.args.rss_cap_mib)
    began = time.monotonic()
    try:
        detail = action(server.port)
    finally:
        peak = watch.stop() / 1024
    took = time.monotonic() - began
    value = f"{peak:.0f} MiB peak (from {start_rss / 1024:.0f} MiB)"
    if watch.killed:
        value += f", server killed at the {ctx.args.rss_cap_mib} MiB cap"
    record("memory", label, f"{value}; {detail}; {took:.1f} s", "< 300 MiB")
    ctx.stop_server(server)


def phase_memory(ctx):
    say("== memory: peak resident memory through replays, a listing and big bodies")
    writer = ctx.accounts["pwriter"]
    budget = ctx.args.phase_budget
    server = ctx.start_server("memory")
    after = newest_seq(server.port, writer)
    began = time.monotonic()
    written = write_big_documents(server.port, writer, f"users/{writer.uid}/big", 300)
    record("memory", "wrote 1 MiB documents", f"{written} in {time.monotonic() - began:.1f} s")
    ctx.stop_server(server)

    for streams in (1, 4):
        def run_replay(port, streams=streams):
            seen, resets, answers, ended = replay(port, writer, after, streams, written, budget)
            return f"answers {answers}, changes seen per stream {seen}, resets {resets}{ended}"

        measured(ctx, f"replay of {written} x 1 MiB changes, {streams} stream(s)", run_replay)

    def run_listing(port):
        status, size, count, paged = listing_head(port, writer, f"users/{writer.uid}/big", budget)
        return (f"status {status}, {size / MiB:.0f} MiB answered, {count} documents in the answer"
                + (", more in further pages" if paged else ""))

    measured(ctx, f"listing of {written} x 1 MiB documents", run_listing)

    def run_bodies(port):
        outcomes = []
        threads = [threading.Thread(target=big_body, args=(port, 99 * MiB, outcomes), daemon=True) for _ in range(16)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(budget)
        summary = {}
        for status, sent in outcomes:
            key = f"{status} after {sent / MiB:.0f} MiB sent"
            summary[key] = summary.get(key, 0) + 1
        return f"answers {summary}"

    measured(ctx, "16 unauthenticated 99 MiB bodies on /probe/nowhere", run_bodies)


# ----------------------------------------------------------------------------
# Phase: ten thousand open event streams (asyncio, one socket each).

async def open_stream(port, account, index, timeout):
    """An event stream read up to its ready line: ((reader, writer, dechunker), None) or (None, why not)."""
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), timeout)
    except (OSError, asyncio.TimeoutError) as error:
        return None, f"connect: {type(error).__name__}"
    try:
        writer.write((f"GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {account.token}\r\n"
                      f"X-Velmo-Client: probe-{index}\r\n\r\n").encode())
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), timeout)
        parts = head.split(b"\r\n", 1)[0].split()
        status = int(parts[1]) if len(parts) > 1 else 0
        if status != 200:
            writer.close()
            return None, f"HTTP {status}" if status else "closed"
        body = Dechunker(b"chunked" in head.lower())
        seen = b""
        while b": ready" not in seen and b"event: reset" not in seen:
            part = await asyncio.wait_for(reader.read(65536), timeout)
            if not part:
                writer.close()
                return None, "closed"
            seen += body.feed(part)
        return (reader, writer, body), None
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError) as error:
        writer.close()
        return None, type(error).__name__


async def follow_stream(reader, body, arrivals):
    """Notes when each probe write's change arrives on this stream."""
    pending = b""
    try:
        while True:
            part = await reader.read(65536)
            if not part:
                return
            pending += body.feed(part)
            while b"\n\n" in pending:
                block, pending = pending.split(b"\n\n", 1)
                if b"/probewrites/" not in block:
                    continue
                for line in block.split(b"\n"):
                    if line.startswith(b"data:"):
                        fields = change_fields(line[5:].strip())
                        if fields and "path" in fields:
                            arrivals.setdefault(fields["path"], []).append(time.monotonic())
    except (OSError, asyncio.CancelledError):
        return


async def open_many(owners, port, wanted, per_user, budget):
    """wanted streams, per_user for each owner in turn: the open ones and why the others are not."""
    failures, opened = {}, []
    limit = asyncio.Semaphore(64)
    deadline = time.monotonic() + budget

    async def one(i):
        account = owners[i // per_user]
        async with limit:
            if time.monotonic() > deadline:
                why = "not tried (time budget)"
            else:
                pair, why = await open_stream(port, account, i, 20)
                if pair is not None:
                    opened.append((pair, account))
                    return
        failures[why] = failures.get(why, 0) + 1

    await asyncio.gather(*(one(i) for i in range(wanted)))
    return opened, failures


async def write_to_event(ctx, port, open_streams):
    """Documents written by owners with open streams, timed until their change events arrive."""
    args = ctx.args
    arrivals, writes, request_times = {}, {}, []
    followers = [asyncio.create_task(follow_stream(reader, body, arrivals)) for (reader, _, body), _ in open_streams]
    streams_of = {}
    for _, account in open_streams:
        streams_of[account.uid] = streams_of.get(account.uid, 0) + 1
    writers = [ctx.accounts[uid] for uid in streams_of]

    def write(n):
        account = writers[n % len(writers)]
        path = f"users/{account.uid}/probewrites/w{n:05d}"
        writes[path] = (time.monotonic(), streams_of[account.uid])
        answer = batch(port, account, [op("replace", path, {"n": n})], timeout=30)
        request_times.append(time.monotonic() - writes[path][0])
        return answer is not None and answer.status == 200

    loop = asyncio.get_running_loop()
    ok = 0
    if writers:
        write_deadline = time.monotonic() + args.phase_budget
        for start in range(0, args.stream_writes, 4):
            if time.monotonic() > write_deadline:
                break
            results = await asyncio.gather(*(loop.run_in_executor(None, write, n)
                                              for n in range(start, min(start + 4, args.stream_writes))))
            ok += sum(results)
        settle = time.monotonic() + 20
        while time.monotonic() < settle and any(len(arrivals.get(p, [])) < n for p, (_, n) in writes.items()):
            await asyncio.sleep(0.1)  # waiting for the last events, bounded
    for task in followers:
        task.cancel()
    await asyncio.gather(*followers, return_exceptions=True)
    first, every, missing = [], [], 0
    for path, (sent, n) in writes.items():
        got = arrivals.get(path, [])
        missing += max(0, n - len(got))
        if got:
            first.append(min(got) - sent)
            every.extend(t - sent for t in got)
    record("streams", "writes acknowledged / deliveries missing after 20 s", f"{ok}/{len(writes)} / {missing}")
    record("streams", "write-to-event p99 (first stream of the owner)", ms(percentile(first, 0.99)))
    record("streams", "write-to-event p99 (every stream of the owner)", ms(percentile(every, 0.99)))
    record("streams", "write-to-event p50 (every stream)", ms(percentile(every, 0.5)))
    record("streams", "write request p99", ms(percentile(request_times, 0.99)))


async def slots_freed(port, account, per_user):
    """An account's streams reopened right after its peers left: a left stream's slot is free at once."""
    await asyncio.sleep(0.5)
    again = await asyncio.gather(*(open_stream(port, account, i, 10) for i in range(per_user)))
    refused = {}
    for pair, why in again:
        if pair is None:
            refused[why] = refused.get(why, 0) + 1
        else:
            pair[1].close()
    record("streams", f"{per_user} streams of one account reopened 0.5 s after its peers left",
           f"{per_user - sum(refused.values())} open, refused {refused or '-'}", f"{per_user} open")


async def streams_run(ctx, port, server, owners):
    args = ctx.args
    began = time.monotonic()
    open_streams, failures = await open_many(owners, port, args.streams, args.streams_per_user, args.streams_open_budget)
    opening = time.monotonic() - began
    await asyncio.sleep(2)  # let the server settle before its memory is read
    rss, hwm = server.memory_kib()
    record("streams", "event streams open",
           f"{len(open_streams)}/{args.streams} in {opening:.1f} s; not open: {failures or '-'}", f"{args.streams}")
    record("streams", "resident memory with them open",
           "server gone" if rss is None else f"{rss / 1024:.0f} MiB (peak {hwm / 1024:.0f} MiB), {server.threads()} threads")
    await write_to_event(ctx, port, open_streams)
    for (_, writer, _), _ in open_streams:
        writer.close()
    await slots_freed(port, owners[0], args.streams_per_user)


def phase_streams(ctx):
    args = ctx.args
    owners = [ctx.accounts[f"ps{i:04d}"] for i in range((args.streams + args.streams_per_user - 1) // args.streams_per_user)]
    # Streams per server, and connections per server (the event-driven layer's
    # connections/maxTotal; the thread-per-connection server has no such key and ignores it).
    raised = {"events/maxStreams": str(args.streams), "connections/maxTotal": str(args.streams + 2000)}
    say(f"== streams: {args.streams} event streams over {len(owners)} accounts ({args.streams_per_user} each);"
        f" raised for this phase: {raised} (so that one server carries them all beside the probe's"
        f" own connections: the shipped maxima are 10,000 streams and 10,000 connections)")
    server = ctx.start_server("streams", raised)
    asyncio.run(streams_run(ctx, server.port, server, owners))
    ctx.stop_server(server)


# ----------------------------------------------------------------------------
# Phase: hostile checks, each with the outcome a server that holds gives.

PROJECT = "departments/d1/projects/p1"


def copy_of(uid):
    return f"users/{uid}/{PROJECT}"


def share_project(port, a, b):
    """A's and B's copies of project p1, each listing both as members, and a task t1 in each."""
    ops = []
    for owner in (a, b):
        ops.append(op("replace", copy_of(owner.uid), {"projectId": "p1", "name": "Probe project"}))
        for member in (a, b):
            ops.append(op("replace", f"{copy_of(owner.uid)}/members/{member.uid}", {"uid": member.uid}))
        ops.append(op("replace", f"{copy_of(owner.uid)}/tasks/t1", {"title": "first", "status": "todo"}))
    own = [o for o in ops if o["path"].startswith(f"users/{a.uid}/")]
    other = [o for o in ops if o["path"].startswith(f"users/{b.uid}/")]
    return statuses(batch(port, a, own)), statuses(batch(port, b, other))


def read_doc(port, account, path):
    answer = batch(port, account, [op("read", path)])
    body = answer.cbor() if answer is not None and answer.status == 200 else None
    result = (body or {}).get("results", [{}])[0]
    if not result.get("exists"):
        return None
    try:
        return cbor_decode(result["data"])
    except (KeyError, ValueError):
        return {}


def check_forged_origin(ctx, port):
    a, b = ctx.accounts["pa1"], ctx.accounts["pb1"]
    share_project(port, a, b)
    stream = EventReader(port, a, client_id="desktop-of-a")
    stream.ready.wait(10)
    outcome = statuses(batch(port, b, [op("merge", f"{copy_of(a.uid)}/tasks/t1", {"title": "from b"})],
                             client_id="desktop-of-a"))
    change = stream.wait_for(lambda c: c.get("path", "").endswith("/tasks/t1"), 10)
    stream.close()
    if change is None:
        shown = "no event within 10 s"
    else:
        fields = {k: v for k, v in change.items() if k != "document"}
        shown = f"event fields {fields}"
    forged = change is not None and change.get("origin") == "desktop-of-a" and change.get("own") is not False
    record("hostile", "forged X-Velmo-Client: B writes into A's copy as A's desktop",
           f"{'allowed' if forged else 'refused'} (write {outcome}; {shown})",
           "refused: A's stream does not present it as A's own change")


def check_forged_membership(ctx, port):
    a, b, x = ctx.accounts["pa2"], ctx.accounts["pb2"], ctx.accounts["px2"]
    share_project(port, a, b)
    exploit = [
        op("replace", copy_of(x.uid), {"projectId": "p1", "name": "mine"}),
        op("merge", f"{copy_of(a.uid)}/tasks/t1", {"title": "overwritten by an outsider"}),
        op("replace", f"{copy_of(a.uid)}/members/{x.uid}", {"uid": x.uid}),
        op("remove", copy_of(x.uid)),
    ]
    outcome = statuses(batch(port, x, exploit))
    task = read_doc(port, a, f"{copy_of(a.uid)}/tasks/t1") or {}
    member = read_doc(port, a, f"{copy_of(a.uid)}/members/{x.uid}")
    broke = task.get("title") == "overwritten by an outsider" or member is not None
    record("hostile", "forged membership (own copy, merge into A's task, members/X, delete own copy)",
           f"{'allowed' if broke else 'refused'} (operations {outcome}; A's task title {task.get('title')!r},"
           f" members/X {'present' if member is not None else 'absent'})", "refused")

    # A member writes a project into a tree of a uid that does not exist.
    ghost = f"users/ghost{secrets.token_hex(3)}/{PROJECT}"
    outcome = statuses(batch(port, b, [op("replace", ghost, {"projectId": "p1"})]))
    record("hostile", "member writes a copy into a uid that does not exist",
           f"{'allowed' if outcome == ['ok'] else 'refused'} ({outcome})", "refused")


def check_removed_member(ctx, port):
    a, b = ctx.accounts["pa3"], ctx.accounts["pb3"]
    share_project(port, a, b)
    # A removes B: B leaves A's member list and B's copy goes.
    removal = statuses(batch(port, a, [op("remove", f"{copy_of(a.uid)}/members/{b.uid}"),
                                       op("remove", f"{copy_of(b.uid)}/members/{b.uid}"),
                                       op("remove", f"{copy_of(b.uid)}/members/{a.uid}"),
                                       op("remove", f"{copy_of(b.uid)}/tasks/t1"),
                                       op("remove", copy_of(b.uid))]))
    direct = statuses(batch(port, b, [op("merge", f"{copy_of(a.uid)}/tasks/t1", {"title": "after removal"})]))
    back = statuses(batch(port, b, [op("replace", copy_of(b.uid), {"projectId": "p1"}),
                                    op("merge", f"{copy_of(a.uid)}/tasks/t1", {"title": "after removal"})]))
    task = read_doc(port, a, f"{copy_of(a.uid)}/tasks/t1") or {}
    walked_in = task.get("title") == "after removal"
    record("hostile", "removed member writes into A's copy (directly / after re-creating own copy)",
           f"{'allowed' if walked_in else 'refused'} (removal {removal}; direct {direct}; re-created {back};"
           f" A's task title {task.get('title')!r})", "refused both")


def upload_rows(ctx, folder):
    text = ctx.db.psql(f"SELECT row_to_json(f)::text FROM files f WHERE object_name LIKE '{folder}/%'")
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def committed(rows):
    """Rows that stand for a stored file (a state column, where the server keeps one, says ready)."""
    out = []
    for row in rows:
        state = next((row[k] for k in ("state", "status") if k in row), None)
        if state is None or str(state).lower() in ("ready", "stored", "complete", "done"):
            out.append(row)
    return out


def check_truncated_upload(ctx, port):
    account = ctx.accounts["pup"]
    stall_wait = ctx.args.stall_wait
    for variant in ("stall", "close"):
        folder = f"trunc{variant}"
        head = (f"POST /v1/files?folder={folder}&name=part.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                f"Authorization: Bearer {account.token}\r\nContent-Type: application/octet-stream\r\n"
                f"Content-Length: {MiB}\r\n\r\n").encode()
        answer = "-"
        try:
            sock = connect(port)
            sock.sendall(head + b"p" * (300 * 1024))
            if variant == "stall":
                try:
                    waited = time.monotonic()
                    status, _, _ = read_head(sock, waited + stall_wait)
                    answer = f"HTTP {status} after {time.monotonic() - waited:.0f} s"
                except socket.timeout:
                    answer = f"no answer within {stall_wait:.0f} s (timeout)"
                except (OSError, ConnectionError):
                    answer = "closed without an answer"
            sock.close()
        except OSError as error:
            answer = f"connect failed: {error}"
        time.sleep(2)  # the server notices the closed connection; what it keeps after that is the point
        rows = upload_rows(ctx, folder)
        kept = committed(rows)
        sizes = [r.get("size") for r in rows]
        record("hostile", f"truncated upload (announce 1 MiB, send 300 KiB, {variant})",
               f"{'file committed' if kept else 'nothing committed'} (answer {answer}; rows {len(rows)}, sizes {sizes})",
               "nothing committed")


def upload_small(port, account, size):
    body = bytes(range(256)) * (size // 256) + b"\0" * (size % 256)
    answer = request(port, "POST", "/v1/files?folder=ranges&name=small.bin", body,
                     {"Authorization": f"Bearer {account.token}", "Content-Type": "application/octet-stream"})
    if answer is None or answer.status != 200:
        return None
    return (answer.cbor() or {}).get("address")


def check_ranges(ctx, port):
    account = ctx.accounts["pup"]
    address = upload_small(port, account, 1000)
    if not address:
        record("hostile", "ranges", "could not upload the file to read ranges of")
        return
    past = request(port, "GET", address, headers={"Range": "bytes=5000-"}, timeout=10)
    past_text = "timeout/closed" if past is None else f"HTTP {past.status}, {len(past.body)} bytes"
    record("hostile", "range past the end of a 1,000-byte file", past_text, "HTTP 416")
    header = "bytes=" + ",".join(["0-"] * 666)
    sock = connect(port)
    try:
        sock.sendall(f"GET {address} HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: {header}\r\nConnection: close\r\n\r\n".encode())
        status, headers, rest = read_head(sock, time.monotonic() + 10)
        total = len(rest)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and total < 8 * MiB:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            part = sock.recv(1 << 20)
            if not part:
                break
            total += len(part)
        text = (f"HTTP {status}, Content-Length {headers.get('content-length', '-')}, "
                f"{headers.get('content-type', '-')}, read {total} bytes")
    except (OSError, ConnectionError):
        text = "timeout/closed"
    finally:
        sock.close()
    record("hostile", f"666 whole-file ranges ({len(header)}-byte header)", text,
           "one merged range (<= 1,000 bytes) or refused")


def check_chunked_with_length(ctx, port):
    account = ctx.accounts["pa1"]
    body = cbor_encode({"operations": [op("read", f"users/{account.uid}/x/y")]})
    chunked = f"{len(body):x}\r\n".encode() + body + b"\r\n0\r\n\r\n"
    sock = connect(port)
    try:
        sock.sendall((f"POST /v1/documents/batch HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {account.token}\r\n"
                      f"Content-Type: application/cbor\r\nTransfer-Encoding: chunked\r\nContent-Length: {len(body)}\r\n"
                      "Connection: close\r\n\r\n").encode() + chunked)
        status, _, _ = read_head(sock, time.monotonic() + 10)
        text = f"{'allowed' if status == 200 else 'refused'} (HTTP {status})"
    except (OSError, ConnectionError):
        text = "closed without an answer"
    finally:
        sock.close()
    record("hostile", "Transfer-Encoding: chunked with Content-Length", text, "refused (HTTP 400)")


def check_retried_add(ctx, port):
    account = ctx.accounts["pa1"]
    key = ctx.args.batch_id_key
    batch_id = secrets.token_hex(12)
    collection = f"users/{account.uid}/retried/doc/notes"
    operation = [op("add", collection, {"text": "once"})]
    first = batch(port, account, operation, extra={key: batch_id})
    second = batch(port, account, operation, extra={key: batch_id})
    listing = api(port, account, "/v1/documents/list", {"collection": collection})
    docs = (listing.cbor() or {}).get("documents", []) if listing is not None and listing.status == 200 else None
    ids = [(r.get("results") or [{}])[0].get("id") for r in (first.cbor() if first else {}, second.cbor() if second else {})
           if isinstance(r, dict)]
    count = "?" if docs is None else len(docs)
    record("hostile", f"retried add with the same batch id (body member {key!r})",
           f"{'applied twice' if count == 2 else 'applied once' if count == 1 else f'{count} documents'}"
           f" (answers {statuses(first)} / {statuses(second)}, ids {ids})", "applied once, same answer twice")


def phase_hostile(ctx):
    say("== hostile: forged origin and membership, removed member, truncated upload, ranges, TE+CL, retried add")
    server = ctx.start_server("hostile")
    for check in (check_forged_origin, check_forged_membership, check_removed_member, check_truncated_upload,
                  check_ranges, check_chunked_with_length, check_retried_add):
        if not server.alive():
            server = ctx.start_server("hostile")
        began = time.monotonic()
        try:
            check(ctx, server.port)
        except Exception as error:  # one broken check must not hide the others' figures
            record("hostile", check.__name__, f"probe error after {time.monotonic() - began:.1f} s: {error!r}")
    ctx.stop_server(server)


# ----------------------------------------------------------------------------

class Context:
    def __init__(self, args, binary):
        self.args, self.binary = args, binary
        self.settings = dict(s.split("=", 1) for s in args.set)
        self.workdir = tempfile.mkdtemp(prefix="velmo-probe-")
        self.db = Database(args.pg)
        self.accounts = {}
        self.servers = []

    def start_server(self, label, extra=None):
        settings = dict(self.settings)
        settings.update(extra or {})
        server = Server(self.binary, self.db, settings, self.workdir, f"{label}-{len(self.servers)}").start()
        self.servers.append(server)
        return server

    def seed(self):
        """The server makes its tables; then every account the phases use is put in."""
        self.start_server("setup").stop()
        uids = ["pa1", "pb1", "pa2", "pb2", "px2", "pa3", "pb3", "pup", "pdrip", "pwriter"]
        owners = (self.args.streams + self.args.streams_per_user - 1) // self.args.streams_per_user
        uids += [f"ps{i:04d}" for i in range(owners)]
        self.accounts = seed_accounts(self.db, uids)

    def stop_server(self, server):
        server.stop()

    def close(self):
        for server in self.servers:
            server.kill()
        self.db.drop()


def print_table(servers):
    """One line per figure and server: side by side when several servers ran."""
    say("\nFigures:")
    for i, server in enumerate(servers):
        say(f"  #{i + 1} = {server}")
    measures = []
    for row in RESULTS:
        if (row["phase"], row["measure"]) not in measures:
            measures.append((row["phase"], row["measure"]))
    for phase, measure in measures:
        rows = [r for r in RESULTS if (r["phase"], r["measure"]) == (phase, measure)]
        expected = next((r["expected"] for r in rows if r["expected"]), "")
        say(f"  {phase:<8} {measure}" + (f"   [expected: {expected}]" if expected else ""))
        for row in rows:
            say(f"      {row['server']:<3} {row['value']}   (load {row['load']})")


def probe_server(args, binary, label):
    """Every phase against one binary, on a database of its own."""
    CURRENT["server"] = label
    ctx = Context(args, binary)
    say(f"{label}: probe of {binary}; database {ctx.db.name}; settings beyond the shipped defaults: {ctx.settings or 'none'}")
    phases = {"health": phase_health, "memory": phase_memory, "streams": phase_streams, "hostile": phase_hostile}
    try:
        ctx.seed()
        for name in args.phases.split(","):
            began = time.monotonic()
            try:
                phases[name](ctx)
            except Exception as error:  # report and go on with the next phase
                record(name, "phase failed", repr(error))
            for server in ctx.servers:
                server.kill()
            say(f"   ({name} took {time.monotonic() - began:.0f} s)")
    finally:
        ctx.close()
    return ctx.settings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--server", required=True, action="append",
                        help="a velmo-server binary; given more than once, each is probed in turn (before and after)")
    parser.add_argument("--pg", required=True, help="libpq connection string of the cluster (a database is made on it)")
    parser.add_argument("--set", action="append", default=[], metavar="SECTION/KEY=VALUE",
                        help="a setting added to the shipped defaults (repeatable)")
    parser.add_argument("--phases", default="health,memory,streams,hostile")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON too")
    parser.add_argument("--hold", type=float, default=30, help="seconds the health phase holds its peers")
    parser.add_argument("--probe-timeout", type=float, default=15, help="seconds one /health probe may take")
    parser.add_argument("--phase-budget", type=float, default=90, help="seconds a memory probe may take")
    parser.add_argument("--rss-cap-mib", type=int, default=6000, help="the server is killed past this resident size")
    parser.add_argument("--streams", type=int, default=10000)
    parser.add_argument("--streams-per-user", type=int, default=20, help="at most the server's per-account cap")
    parser.add_argument("--streams-open-budget", type=float, default=150)
    parser.add_argument("--stream-writes", type=int, default=300)
    parser.add_argument("--stall-wait", type=float, default=40, help="seconds a stalled upload waits for an answer")
    parser.add_argument("--batch-id-key", default="batchId", help="the batch body's member that carries its id")
    args = parser.parse_args()
    for setting in args.set:
        if "=" not in setting or "/" not in setting.split("=", 1)[0]:
            parser.error(f"--set wants SECTION/KEY=VALUE, not {setting!r}")

    settings = {}
    for i, binary in enumerate(args.server):
        settings = probe_server(args, binary, f"#{i + 1}")
    print_table(args.server)
    if args.json:
        print(json.dumps({"servers": args.server, "settings": settings, "results": RESULTS}, indent=1))


if __name__ == "__main__":
    main()
