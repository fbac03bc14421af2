#!/usr/bin/env python3
"""Start-up time and memory of the real host: process start to the page's load event, and the
proportional set size (PSS) of the whole process tree (host, web and network processes) after
load. Runs the host RUNS times (default 7) with a fresh data folder and prints the medians."""
import os, signal, statistics, subprocess, sys, tempfile, time

binary = sys.argv[1]
runs = int(os.environ.get('RUNS', '7'))


def children(pid):
    kids = []
    for task in os.listdir(f'/proc/{pid}/task'):
        try:
            with open(f'/proc/{pid}/task/{task}/children') as f:
                kids += [int(k) for k in f.read().split()]
        except OSError:
            pass
    return kids


def tree(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children(p)
    return out


def pss_kib(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f'/proc/{pid}/comm') as f:
            return f.read().strip()
    except OSError:
        return '?'


loads, mems = [], []
for i in range(runs):
    home = tempfile.mkdtemp(prefix='quorvel-bench-')
    env = dict(os.environ, XDG_DATA_HOME=home + '/data', QUORVEL_REPORT_LOAD='1', GSETTINGS_BACKEND='memory',
               NO_AT_BRIDGE='1')
    t0 = time.monotonic() * 1000
    proc = subprocess.Popen([binary], env=env, stderr=subprocess.PIPE, text=True)
    load_ms = None
    for line in proc.stderr:
        if 'load finished at' in line:
            load_ms = float(line.split('load finished at')[1].split()[0]) - t0
            break
    time.sleep(1.0)  # let the page settle before measuring memory
    pids = tree(proc.pid)
    parts = {comm(p): pss_kib(p) / 1024 for p in pids}
    total = sum(parts.values())
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    subprocess.run(['rm', '-rf', home])
    loads.append(load_ms)
    mems.append(total)
    detail = ', '.join(f'{k} {v:.0f}' for k, v in sorted(parts.items()))
    print(f'run {i + 1}: load event after {load_ms:.0f} ms; PSS {total:.0f} MB ({detail})')

print(f'median start to load event: {statistics.median(loads):.0f} ms (goal 300 ms)')
print(f'median PSS of the process tree after load: {statistics.median(mems):.0f} MB (goal 220 MB)')
