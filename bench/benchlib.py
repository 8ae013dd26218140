"""Helpers shared by the benchmark scripts: data sets, running korvel and korvel-eval, TSV
tables, gnuplot figures and line fits. Nothing here is run by the test suite."""
import math
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# One row of bench/run; the sweeps and the data-set runs append the same columns.
COLUMNS = ['set', 'N', 'nodes', 'edges', 'threads', 'population', 'agents', 'limit', 'prep_cold_s',
           'prep_warm_s', 'init_s', 'rounds', 'median_round_s', 'offspring_per_s', 'peak_rss_mib',
           'EC', 'S3', 'CIQ', 'NCV', 'NC', 'SPE', 'SEN', 'score', 'load_start', 'load_end',
           'status', 'commit', 'date']

GIB = 1024 ** 3
BAR = re.compile(r'^\[[= ]{50}\]')


def fail(msg, status=1):
    sys.stderr.write('%s: %s\n' % (os.path.basename(sys.argv[0]), msg))
    sys.exit(status)


def data_root():
    """The shared data directory: $KORVEL_DATA_DIR, else ../shared/data next to the checkout
    (a worktree one level deeper also finds it)."""
    env = os.environ.get('KORVEL_DATA_DIR')
    candidates = [env] if env else [os.path.join(REPO, '..', 'shared', 'data'),
                                    os.path.join(REPO, '..', '..', 'shared', 'data')]
    for c in candidates:
        if c and os.path.isfile(os.path.join(c, 'README.md')):
            return os.path.realpath(c)
    fail('no data directory found (tried %s); set KORVEL_DATA_DIR' % ', '.join(candidates))


def shared_sets():
    root = data_root()
    return sorted(d for d in os.listdir(root) if os.path.isfile(os.path.join(root, d, 'networks.txt')))


def ensure_tool(path, package):
    """Installs the Debian package that provides a missing tool (gnuplot, /usr/bin/time)."""
    if shutil.which(path):
        return
    sudo = [] if os.geteuid() == 0 else ['sudo']
    print('Installing %s (for %s)...' % (package, path), flush=True)
    if subprocess.call(sudo + ['apt-get', 'install', '-y', package]) != 0:
        subprocess.check_call(sudo + ['apt-get', 'update'])
        subprocess.check_call(sudo + ['apt-get', 'install', '-y', package])


def gnuplot(script, *args):
    """Runs a gnuplot script with ARG1.. set to args, so that file names need no quoting."""
    ensure_tool('gnuplot', 'gnuplot-nox')
    with tempfile.NamedTemporaryFile('w', suffix='.gp') as f:
        f.write(PLOT_HEADER + script)
        f.flush()
        subprocess.check_call(['gnuplot', '-c', f.name] + [str(a) for a in args])


PLOT_HEADER = """set terminal pngcairo size 960,600 font 'DejaVu Sans,12' linewidth 1.5
set datafile separator '\\t'
set grid
set key top right box opaque width 2
"""


def binary(name):
    path = os.path.join(os.environ.get('KORVEL_BUILD_DIR', os.path.join(REPO, 'build')), name)
    if not os.access(path, os.X_OK):
        fail('%s not found: build first (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && '
             'cmake --build build -j4)' % path)
    return path


def cores():
    return os.cpu_count() or 1


def loadavg():
    with open('/proc/loadavg') as f:
        return f.read().split()[0]


def git_commit():
    try:
        return subprocess.check_output(['git', '-C', REPO, 'rev-parse', '--short', 'HEAD'],
                                       stderr=subprocess.DEVNULL, text=True).strip()
    except (OSError, subprocess.CalledProcessError):
        return 'unknown'


class Family:
    """The input files of one alignment problem: network names in order, one edge list per
    network, similarity lists per pair (first column from the lower network), optional
    signatures and truth groups."""

    def __init__(self, name, names, edges, sims, sigs, truth):
        self.name, self.names, self.edges, self.sims, self.sigs, self.truth = \
            name, names, edges, sims, sigs, truth
        self.nodes, self.edge_count = 0, 0
        for n in names:
            seen, count = set(), 0
            with open(edges[n]) as f:
                for line in f:
                    t = line.split()
                    if len(t) >= 2:
                        seen.update(t[:2])
                        count += 1
            self.nodes += len(seen)
            self.edge_count += count

    def korvel_args(self, workdir, use_sigs):
        args = ['--grnum', str(len(self.names)), '--groups'] + self.names
        for n in self.names:
            args += ['--edgelist', n, self.edges[n]]
        for a, b, path in self.sims:
            args += ['--seqsim', a, b, a, path]
        if self.sims:
            args += ['-c', 'weightSeqSim=1']
        if use_sigs and self.sigs:
            for n in self.names:
                args += ['--grsig', n, plain_signature(self.sigs[n], workdir)]
            args += ['-c', 'weightGraphlets=1']
        return args


def plain_signature(path, workdir):
    """korvel reads signature files as plain text; the shared copies are gzipped."""
    if not path.endswith('.gz'):
        return path
    import gzip
    out = os.path.join(workdir, os.path.basename(path)[:-3])
    if not os.path.exists(out):
        with gzip.open(path, 'rb') as fi, open(out, 'wb') as fo:
            shutil.copyfileobj(fi, fo)
    return out


def renamed_shared_set(name, dst, seed):
    """A renamed copy of a shared data set: in NAPAbench and syeast-6 the node names carry the
    truth in their order, and korvel numbers nodes in name order, so quality is only measured
    on copies whose names are drawn at random."""
    src = os.path.join(data_root(), name)
    if not os.path.isfile(os.path.join(src, 'networks.txt')):
        fail('unknown data set %r (known: %s)' % (name, ', '.join(shared_sets())), 2)
    if not os.path.isfile(os.path.join(dst, 'networks.txt')):
        subprocess.check_call([sys.executable, os.path.join(data_root(), 'convert', 'anonymize.py'),
                               src, dst, '--seed', str(seed)])
    names = []
    with open(os.path.join(dst, 'networks.txt')) as f:
        for line in f:
            if line.strip() and not line.startswith('#'):
                names.append(line.split()[1])
    edges = {n: os.path.join(dst, 'networks', n + '.el') for n in names}
    sims = []
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            p = os.path.join(dst, 'sims', '%s-%s.sim' % (a, b))
            if os.path.exists(p):
                sims.append((a, b, p))
    sigs = {n: os.path.join(dst, 'signatures', n + '.sig.gz') for n in names}
    sigs = sigs if all(os.path.exists(p) for p in sigs.values()) else {}
    truth = os.path.join(dst, 'truth', 'groups.txt')
    return Family(name, names, edges, sims, sigs, truth if os.path.exists(truth) else None)


def generated_family(set_name, dst):
    """gen:N:NODES[:SEED] -> a korvel-gen family of N networks of NODES nodes each."""
    parts = set_name.split(':')
    if len(parts) not in (3, 4) or not all(p.isdigit() for p in parts[1:]):
        fail('bad generated set %r, expected gen:N:NODES[:SEED]' % set_name, 2)
    n, nodes = int(parts[1]), int(parts[2])
    seed = parts[3] if len(parts) == 4 else '1'
    if not os.path.isfile(os.path.join(dst, 'truth.txt')):
        subprocess.check_call([binary('korvel-gen'), '--out', dst, '--networks', str(n), '--nodes',
                               str(nodes), '--seed', seed, '--quiet'])
    names = ['net%d' % (i + 1) for i in range(n)]
    edges = {m: os.path.join(dst, m + '.el') for m in names}
    sims = [(a, b, os.path.join(dst, '%s-%s.sim' % (a, b)))
            for i, a in enumerate(names) for b in names[i + 1:]]
    return Family('gen-%dx%d' % (n, nodes), names, edges, sims, {}, os.path.join(dst, 'truth.txt'))


class Run:
    """One korvel process with every console line time-stamped on arrival (korvel writes its
    standard output line-buffered), so that preparation and round times need no changes to
    the program."""

    def __init__(self, args, cwd, console, stop_when_prepared=False, time_file=None, mem_limit=None):
        cmd = [binary('korvel')] + args
        if time_file:
            ensure_tool('/usr/bin/time', 'time')
            cmd = ['/usr/bin/time', '-v', '-o', time_file] + cmd
        self.start = time.monotonic()
        self.prepared = self.evolving = None
        self.rounds = []          # (seconds since start, iteration, agents alive)
        self.threads = None
        self.tail = []
        with open(console, 'w') as out, open(console + '.stderr', 'w') as err:
            limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (mem_limit, mem_limit))) if mem_limit else None
            p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=err, preexec_fn=limit)
            for raw in p.stdout:
                now = time.monotonic() - self.start
                line = ''.join(s for s in raw.decode('utf-8', 'replace').rstrip('\n').split('\r')
                               if not BAR.match(s))
                out.write(line + '\n')
                self.tail = (self.tail + [line])[-15:]
                m = re.match(r'Done round #(\d+), (\d+) agents alive', line)
                if m:
                    self.rounds.append((now, int(m.group(1)), int(m.group(2))))
                elif line.startswith('State prepared and ready to go!'):
                    self.prepared = now
                    if stop_when_prepared:
                        p.terminate()
                        break
                elif line.startswith('Doing some evolution...'):
                    self.evolving = now
                elif line.startswith('ThreadPool start:'):
                    self.threads = int(line.split()[2])
            self.status = p.wait()
            self.end = time.monotonic() - self.start

    def round_times(self):
        marks = [self.evolving] + [r[0] for r in self.rounds]
        return [b - a for a, b in zip(marks, marks[1:])]


def memory_limit(wanted_gib):
    """Address-space limit for korvel: the wanted size, but never more than the memory now
    available less 2 GiB, so that a set too large for the machine makes korvel's allocation
    fail (and report it) instead of waking the kernel's out-of-memory killer on a shared host."""
    with open('/proc/meminfo') as f:
        info = {l.split(':')[0]: int(l.split()[1]) * 1024 for l in f}
    return int(min(wanted_gib * GIB, info['MemAvailable'] - 2 * GIB))


def peak_rss_mib(time_file):
    try:
        with open(time_file) as f:
            for line in f:
                if 'Maximum resident set size' in line:
                    return int(line.split(':')[1]) / 1024.0
    except OSError:
        pass
    return None


def read_eval(tsv_text):
    """The summary measures of a korvel-eval --tsv report; NC is the mean over the pairs."""
    values, nc = {}, []
    for line in tsv_text.splitlines()[1:]:
        t = line.split('\t')
        if len(t) != 3:
            continue
        measure, scope, value = t
        if measure == 'NC':
            if value != 'NA':
                nc.append(float(value))
        elif scope in ('mean', 'all') and measure in ('EC', 'S3', 'CIQ', 'NCV', 'SPE', 'SEN', 'MNE'):
            values[measure] = value
    if nc:
        values['NC'] = '%.6g' % statistics.mean(nc)
    return values


def read_log(path):
    """Data lines of a statistics log as (iteration, normGEDScore, globalEC)."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            t = line.split('\t')
            rows.append((int(t[0]), float(t[1]), float(t[3])))
    return rows


def append_row(path, row):
    new = not os.path.exists(path) or os.path.getsize(path) == 0
    with open(path, 'a') as f:
        if new:
            f.write('\t'.join(COLUMNS) + '\n')
        f.write('\t'.join(fmt(row.get(c)) for c in COLUMNS) + '\n')


def read_rows(path):
    with open(path) as f:
        lines = [l.rstrip('\n').split('\t') for l in f if l.strip()]
    return [dict(zip(lines[0], l)) for l in lines[1:]]


def fmt(v):
    if v is None:
        return 'NA'
    if isinstance(v, float):
        return '%.4g' % v
    return str(v)


def fit_exponent(xs, ys):
    """Least-squares slope of log y against log x: y grows like x to that power."""
    lx, ly = [math.log(x) for x in xs], [math.log(y) for y in ys]
    mx, my = statistics.mean(lx), statistics.mean(ly)
    sxx = sum((a - mx) ** 2 for a in lx)
    return sum((a - mx) * (b - my) for a, b in zip(lx, ly)) / sxx if sxx else float('nan')


def run_bench(set_name, extra):
    """Calls bench/run as a separate process (each measurement gets a fresh process)."""
    cmd = [sys.executable, os.path.join(REPO, 'bench', 'run'), set_name] + extra
    print('+ ' + ' '.join(cmd), flush=True)
    return subprocess.call(cmd)
