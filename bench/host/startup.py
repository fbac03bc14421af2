#!/usr/bin/env python3
"""Start-up time and memory of the real host beside its floor, measured side by side in one run.

Three programs start in turn, RUNS times each (default 7), interleaved so that a slow phase of the
machine hits all of them alike:
  host        the desktop program
  bare page   a bare GTK 3 window with one WebKitGTK view (acceleration off) loading the built page
  bare blank  the same bare window loading about:blank
Each reports the moment of its load event; after it, the proportional set size (PSS) of the whole
process tree (program, web and network processes) is summed. Medians are printed, with the page's
own cost (bare page minus bare blank) and the host's ratio to the bare window on the same page.

On a loaded machine the wall-clock figures wander; two steadier ones come beside them: the CPU time
the web process has used when the page has settled, and its anonymous memory (PSS also counts shared
library pages, whose share depends on what else runs). The bare window runs with its probe, which
reports from inside the engine when the main script, DOMContentLoaded and the first paint of the
stage ended (ms from navigation start).

usage: startup.py HOST_BINARY BARE_WINDOW_BINARY PAGE_FILE"""
import json, os, signal, statistics, subprocess, sys, tempfile, time

host_binary, bare_binary, page_file = sys.argv[1:4]
runs = int(os.environ.get('RUNS', '7'))
settle = float(os.environ.get('SETTLE', '1.0'))


def children(pid):
    kids = []
    try:
        tasks = os.listdir(f'/proc/{pid}/task')
    except OSError:
        return kids
    for task in tasks:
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


def web_processes(pid):
    out = []
    for p in tree(pid):
        try:
            with open(f'/proc/{p}/comm') as f:
                if f.read().startswith('WebKitWebProces'):
                    out.append(p)
        except OSError:
            pass
    return out


def cpu_ms(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf('SC_CLK_TCK')
    except (OSError, IndexError, ValueError):
        return 0


def anon_kib(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Anonymous:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(argv):
    home = tempfile.mkdtemp(prefix='quorvel-bench-')
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + '/data', XDG_CACHE_HOME=home + '/cache',
               QUORVEL_REPORT_LOAD='1', QUORVEL_BENCH_PROBE='1', GSETTINGS_BACKEND='memory', NO_AT_BRIDGE='1')
    t0 = time.monotonic() * 1000
    proc = subprocess.Popen(argv, env=env, stderr=subprocess.PIPE, text=True)
    load_ms, cpu, probe = None, 0, {}
    for line in proc.stderr:
        if 'load finished at' in line:
            load_ms = float(line.split('load finished at')[1].split()[0]) - t0
            if argv[0] != bare_binary:
                break
        elif 'page report ' in line:
            probe = json.loads(line.split('page report ', 1)[1])
            break
    time.sleep(settle)  # let the page settle before its memory is read
    total = sum(pss_kib(p) for p in tree(proc.pid)) / 1024
    anon = sum(anon_kib(p) for p in web_processes(proc.pid)) / 1024
    cpu = sum(cpu_ms(p) for p in web_processes(proc.pid))
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    subprocess.run(['rm', '-rf', home])
    return load_ms, total, cpu, anon, probe


peers = {
    'host': [host_binary],
    'bare page': [bare_binary, 'file://' + os.path.abspath(page_file)],
    'bare blank': [bare_binary, 'about:blank'],
}
loads = {k: [] for k in peers}
mems = {k: [] for k in peers}
cpus = {k: [] for k in peers}
anons = {k: [] for k in peers}
probes = []
for i in range(runs):
    for name, argv in peers.items():
        load_ms, mem, cpu, anon, probe = measure(argv)
        if load_ms is None:
            sys.exit(f'{name}: no load event reported')
        loads[name].append(load_ms)
        mems[name].append(mem)
        cpus[name].append(cpu)
        anons[name].append(anon)
        if name == 'bare page' and probe:
            probes.append(probe)
    print(f'run {i + 1}: ' + '; '.join(f'{k} {loads[k][-1]:.0f} ms {mems[k][-1]:.0f} MB' for k in peers))

med = {k: (statistics.median(loads[k]), statistics.median(mems[k])) for k in peers}
for k, (l, m) in med.items():
    print(f'{k:10s}: load event after {l:.0f} ms, PSS {m:.0f} MB (medians)')
print(f"page's own start (bare page - bare blank): {med['bare page'][0] - med['bare blank'][0]:.0f} ms (goal <= 100 ms)")
print(f"page's own memory (bare page - bare blank): {med['bare page'][1] - med['bare blank'][1]:.0f} MB (goal <= 25 MB)")
print(f"host / bare page, load event: {med['host'][0] / med['bare page'][0]:.2f} (goal <= 1.05)")
print(f"host / bare page, memory: {med['host'][1] / med['bare page'][1]:.2f}")

cpu = {k: statistics.median(v) for k, v in cpus.items()}
anon = {k: statistics.median(v) for k, v in anons.items()}
for k in peers:
    print(f'{k:10s}: web process CPU at start-up {cpu[k]:.0f} ms, anonymous memory {anon[k]:.0f} MB (medians)')
print(f"page's own CPU (bare page - bare blank): {cpu['bare page'] - cpu['bare blank']:.0f} ms")
print(f"page's own anonymous memory (bare page - bare blank): {anon['bare page'] - anon['bare blank']:.0f} MB")
if probes:
    def med(key):
        v = [p[key] for p in probes if p.get(key) is not None]
        return statistics.median(v) if v else float('nan')
    print(f"bare page inside the engine (ms from navigation start, medians): main script done "
          f"{med('domInteractive'):.0f}, DOMContentLoaded handlers done {med('dclEnd'):.0f}, load event "
          f"{med('loadAt'):.0f}, first stage paint {med('firstPaintAt'):.0f} "
          f"({max(p.get('firstPaintFrame') or 0 for p in probes)} frame(s) after the load event at worst)")
