#!/usr/bin/env python3
"""Writes the measured tables of docs/performance.md from one run of bench/performance_page.sh.

    bench/performance_page.py RUN_FOLDER PAGE

RUN_FOLDER holds machine.txt, quillory_bench's JSON files (*.json) and side_by_side.txt.
Each generated part of PAGE lies between "<!-- generated: NAME -->" and
"<!-- end generated -->"; a single figure in the prose between "<!--g:KEY-->" and
"<!--/g-->". Everything else on the page is kept as it is.
"""

import json
import pathlib
import re
import sys

SIZES = (1000, 100000, 1000000)
LARGEST = SIZES[-1]


def load_runs(folder):
    """{(size, operation): {"seconds": s, "counters": {...}} or {"error": text}}."""
    runs = {}
    for path in sorted(folder.glob("*.json")):
        text = path.read_text()
        try:
            data = json.loads(text)
        except json.JSONDecodeError:  # a process that stopped: keep what it wrote
            cut = text.rfind("}")
            try:
                data = json.loads(text[: cut + 1] + "]}")
            except json.JSONDecodeError:
                continue
        for bench in data.get("benchmarks", []):
            name = re.sub(r"(/min_time:[^/]*|/real_time|/repeats:\d+)", "", bench.get("run_name", bench["name"]))
            size, _, operation = name.partition("/")
            key = (int(size), operation)
            if bench.get("error_occurred"):
                runs[key] = {"error": bench.get("error_message", "failed")}
                continue
            median = bench.get("run_type") == "aggregate" and bench.get("aggregate_name") == "median"
            if bench.get("run_type") == "aggregate" and not median:
                continue
            if not median and key in runs and runs[key].get("median"):
                continue
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench.get("time_unit", "ns")]
            counters = {k: v for k, v in bench.items() if k in COUNTERS}
            runs[key] = {"seconds": bench["real_time"] * unit, "counters": counters, "median": median}
    return runs


COUNTERS = ("found", "longest_ms", "listed", "rows", "slices", "longest_slice_ms", "file_MB_with", "file_MB_without")


def shown(seconds):
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} µs"


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def seconds(self, size, operation):
        run = self.runs.get((size, operation))
        return run["seconds"] if run and "seconds" in run else None

    def time(self, size, operation):
        run = self.runs.get((size, operation))
        if run is None:
            return "not run"
        if "error" in run:
            return "failed: " + run["error"]
        return shown(run["seconds"])

    def ratio(self, size, operation, against=None):
        own = self.seconds(size, operation)
        other = self.seconds(size, against or operation + "/bare")
        return own / other if own is not None and other else None

    def growth(self, size, operation):
        own, first = self.seconds(size, operation), self.seconds(SIZES[0], operation)
        return own / first if own is not None and first else None

    def counter(self, size, operation, name):
        run = self.runs.get((size, operation))
        return run.get("counters", {}).get(name) if run else None


def x(value):
    return "" if value is None else f"{value:.2f}x"


def span(values):
    values = [v for v in values if v is not None]
    if not values:
        return "not measured"
    low, high = min(values), max(values)
    return f"{low:.2f}x" if f"{low:.2f}" == f"{high:.2f}" else f"{low:.2f}x to {high:.2f}x"


def is_main(operation):
    return not (operation.startswith(("Find", "Finder", "quillory-db", "Save of", "Sync", "Deleted"))
                or operation.endswith("/bare") or "find index" in operation)


def operations(runs, keep):
    seen = []
    for (_, operation) in runs:
        if keep(operation) and not operation.endswith("/bare") and operation not in seen:
            seen.append(operation)
    return seen


MAIN_ORDER = ["Load", "Row-id scan in row-id order", "First", "Last", "Next+Previous at first", "Next+Previous at middle", "Next+Previous at last",
              "movefields at first", "movefields at middle", "movefields at last", "Birthdays: scan",
              "Birthdays: reminder program", "Birthdays: reminder window", "Search *", "Search by number",
              "Add New + Update", "Delete", "Export vCard", "Import vCard", "Login", "Change of password"]


def ordered(names, order):
    return sorted(names, key=lambda n: (order.index(n) if n in order else len(order), names.index(n)))


def main_table(f):
    lines = ["| Size | Operation | Quillory | Bare engine | Ratio | Against the smallest size |",
             "| ---: | --- | ---: | ---: | ---: | ---: |"]
    names = ordered(operations(f.runs, is_main), MAIN_ORDER)
    for size in SIZES:
        for op in names:
            if (size, op) not in f.runs:
                continue
            lines.append(f"| {size} | {op} | {f.time(size, op)} | {f.time(size, op + '/bare')} | "
                         f"{x(f.ratio(size, op))} | {x(f.growth(size, op))} |")
    return lines


def deleted_table(f):
    lines = ["| Deleted records | The window opened and shown | Every deleted record read, bare |",
             "| ---: | ---: | ---: |"]
    for size in SIZES:
        op = "Deleted Records window"
        if (size, op) in f.runs:
            lines.append(f"| {size:,} | {f.time(size, op)} | {f.time(size, op + '/bare')} |")
    return lines


SYNC = [("Sync vdir: first", "first sync into an empty folder", "the vdir export"),
        ("Sync vdir: 10 changes each side", "a pass after 10 changes on each side",
         "the folder listed, each file's status")]


def sync_table(f):
    lines = ["| Contacts | Operation | Quillory | Beside it | Ratio |", "| ---: | --- | ---: | ---: | ---: |"]
    for size in SIZES:
        for op, what, beside in SYNC:
            if (size, op) in f.runs:
                lines.append(f"| {size:,} | {what} | {f.time(size, op)} | {f.time(size, op + '/bare')}: {beside} | "
                             f"{x(f.ratio(size, op))} |")
    return lines


def find_table(f):
    lines = ["| Find of 40 rows | 1,000 | Bare | 100,000 | Bare | 1,000,000 | Bare | Ratio at 1,000,000 |",
             "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for op in operations(f.runs, lambda o: o.startswith("Find \"")):
        label = op[len("Find "):]
        if label == "\"an e-mail's start\"":
            label = "an e-mail's start"
        cells = []
        for size in SIZES:
            cells += [f.time(size, op), f.time(size, op + "/bare")]
        lines.append(f"| {label} | " + " | ".join(cells) + f" | {x(f.ratio(LARGEST, op))} |")
    return lines


FIND_STEPS = [("Finder made", "A finder made (the index's shape, its triggers, the row counts)"),
              ("quillory-db query \"an e-mail's start\"", "`quillory-db query` of the e-mail's start, the whole process"),
              ("quillory-db query \"zzz\"", "`quillory-db query` of \"zzz\", the whole process"),
              ("Find index made with progress", "The index made with progress (slices of 1,000 rows)"),
              ("Save of a contact, find index kept", "A save of one contact, with the index's triggers"),
              ("Import vCard, find index kept", "An import of every contact's card into the personal table, with the triggers")]


def find_steps_table(f):
    lines = ["| Step | 1,000 | Bare | 100,000 | Bare | 1,000,000 | Bare |", "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for op, what in FIND_STEPS:
        cells = []
        for size in SIZES:
            cells += [f.time(size, op), f.time(size, op + "/bare")]
        lines.append(f"| {what} | " + " | ".join(cells) + " |")
    return lines


def verdict(ok):
    return "not measured" if ok is None else ("met" if ok else "missed")


def all_within(values, limit):
    values = [v for v in values if v is not None]
    return None if not values else max(values) <= limit


def targets_table(f):
    L = LARGEST
    walks = {op: f.ratio(L, op) for op in ["Search *", "Search by number", "Load", "Birthdays: scan",
                                            "Birthdays: reminder program", "Birthdays: reminder window"]}
    moves = [f.growth(L, op) for op in ["First", "Last", "Next+Previous at first", "Next+Previous at middle",
                                         "Next+Previous at last"]]
    displays = [f.growth(L, f"movefields at {p}") for p in ("first", "middle", "last")]
    saves = [f.growth(L, op) for op in ["Add New + Update", "Delete"]]
    search100k, search1m = f.seconds(100000, "Search *"), f.seconds(L, "Search *")
    longest = f.counter(L, "Search *", "longest_ms")
    reminder = f.seconds(L, "Birthdays: reminder program")
    finds = [f.seconds(L, op) for op in operations(f.runs, lambda o: o.startswith("Find \""))]
    find_ratios = [f.ratio(L, op) for op in operations(f.runs, lambda o: o.startswith("Find \""))]
    queries = [(f.seconds(L, op), f.seconds(L, op + "/bare")) for op, _ in FIND_STEPS[1:3]]
    after_start = [q - s for q, s in queries if q is not None and s is not None]
    sync_pass = f.seconds(100000, "Sync vdir: 10 changes each side")
    sync_ratio = f.ratio(100000, "Sync vdir: 10 changes each side")
    first_sync = f.ratio(100000, "Sync vdir: first")
    import_ratio = f.ratio(L, "Import vCard")

    rows = []
    walk_text = (f"Search * {x(walks['Search *'])}, by number {x(walks['Search by number'])}; "
                 f"Load with its count {x(walks['Load'])}; birthdays "
                 + span([walks["Birthdays: scan"], walks["Birthdays: reminder program"], walks["Birthdays: reminder window"]]))
    missed = [name for name, r in walks.items() if r is not None and r > 1.5]
    walked = any(r is not None for r in walks.values())
    rows.append(("every whole-table walk at most 1.5 x its bare scan, at 1,000,000", walk_text,
                 "not measured" if not walked else "met" if not missed
                 else "missed for " + ", ".join(missed) + " (below)"))
    rows.append(("a move, a display, a save at 1,000,000 within 2 x their cost at 1,000",
                 f"moves {span(moves)}, displays {span(displays)}, saves {span(saves)}",
                 verdict(all_within(moves + displays + saves, 2.0))))
    if search100k is not None and search1m is not None:
        slices = f", in slices of at most {longest:.0f} ms" if longest is not None else ""
        rows.append(("search \"*\": under 0.5 s of UI-thread work at 100,000; under 3 s at 1,000,000, the window usable",
                     f"{shown(search100k)} at 100,000; {shown(search1m)} at 1,000,000{slices}",
                     verdict(search100k < 0.5 and search1m < 3)))
    if reminder is not None:
        rows.append(("the reminder program on 1,000,000 rows shows its message in under 1 s", shown(reminder),
                     verdict(reminder < 1)))
    import_1m, import_100k = f.seconds(L, "Import vCard"), f.seconds(100000, "Import vCard")
    import_growth = import_1m / import_100k if import_1m and import_100k else None
    growth_text = f", growing {x(import_growth)} from 100,000" if import_growth is not None else ""
    rows.append(("import of 1,000,000 cards within 2 x the bare insert, growing at most 11 x from 100,000",
                 x(import_ratio) + (f" ({f.time(L, 'Import vCard')} against {f.time(L, 'Import vCard/bare')})"
                                    if import_ratio is not None else f.time(L, "Import vCard")) + growth_text,
                 verdict(None if import_ratio is None else import_ratio <= 2 and (import_growth or 0) <= 11)))
    export_ratio = f.ratio(L, "Export vCard")
    rows.append(("export of 1,000,000 contacts within 2 x the bare full read",
                 x(export_ratio) + (f" ({f.time(L, 'Export vCard')} against {f.time(L, 'Export vCard/bare')})"
                                    if export_ratio is not None else f.time(L, "Export vCard")),
                 verdict(None if export_ratio is None else export_ratio <= 2)))
    if finds and all(v is not None for v in finds):
        rows.append(("each keystroke's find at 1,000,000 within 30 ms, and within 3 x the bare query",
                     f"at most {shown(max(finds))}; {span(find_ratios)}",
                     verdict(max(finds) <= 0.03 and all_within(find_ratios, 3.0))))
    if after_start:
        rows.append(("`quillory-db query` at 1,000,000 within 50 ms of the process's start-up",
                     f"{span([a * 1e3 for a in after_start]).replace('x', ' ms')} after it",
                     verdict(max(after_start) <= 0.05)))
    if sync_pass is not None:
        rows.append(("a sync pass after 10 changes on each side among 100,000 contacts within 1 s, and within 3 x "
                     "listing the folder with each file's status", f"{shown(sync_pass)}, {x(sync_ratio)}",
                     verdict(sync_pass <= 1 and sync_ratio is not None and sync_ratio <= 3)))
    if first_sync is not None:
        rows.append(("the first sync of 100,000 within 1.5 x the vdir export", x(first_sync), verdict(first_sync <= 1.5)))
    lines = ["| Target | Measured | |", "| --- | --- | --- |"]
    lines += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    return lines


def run_paragraph(folder):
    info = dict(line.split(": ", 1) for line in (folder / "machine.txt").read_text().splitlines() if ": " in line)
    return [f"The tables marked as generated on this page come from one run of commit {info.get('Commit', '?')} "
            f"on {info.get('Date', '?')}, here: {info.get('Machine', '?')}; {info.get('System', '')}; "
            f"load average {info.get('Load average at start', '?')} as the run began. "
            f"{info.get('Repetitions', '')[:1].upper()}{info.get('Repetitions', '')[1:]} "
            "`bench/performance_page.sh` makes them again (see How to run)."]


def side_by_side(folder):
    path = folder / "side_by_side.txt"
    if not path.exists():
        return ["Not run."]
    text = path.read_text().splitlines()
    head = [line for line in text if ": " in line and not line.startswith("|")]
    table = [line for line in text if line.startswith("|")]
    return ["; ".join(head) + "."] + [""] + table


def inline(f):
    L = LARGEST
    birthdays = [f.ratio(L, op) for op in ("Birthdays: scan", "Birthdays: reminder program", "Birthdays: reminder window")]
    return {"load-ratio": x(f.ratio(L, "Load")), "birthday-ratios": span(birthdays),
            "search-longest": f"{f.counter(L, 'Search *', 'longest_ms') or 0:.0f} ms",
            "search-number-longest": f"{f.counter(L, 'Search by number', 'longest_ms') or 0:.0f} ms",
            "rowid-order-ratio": x(f.ratio(L, "Row-id scan in row-id order")),
            "last-largest": f.time(L, "Last"), "last-growth": x(f.growth(L, "Last")),
            "load-against-order": x(f.ratio(L, "Load", "Row-id scan in row-id order"))}


def fill(page, parts, values):
    def block(match):
        name = match.group(1)
        if name not in parts:
            return match.group(0)
        return f"<!-- generated: {name} -->\n" + "\n".join(parts[name]) + "\n<!-- end generated -->"
    page = re.sub(r"<!-- generated: ([\w-]+) -->\n.*?<!-- end generated -->", block, page, flags=re.S)
    return re.sub(r"<!--g:([\w-]+)-->.*?<!--/g-->",
                  lambda m: f"<!--g:{m.group(1)}-->{values.get(m.group(1), '?')}<!--/g-->", page)


def main():
    folder, page_path = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    f = Figures(load_runs(folder))
    parts = {"run": run_paragraph(folder), "main": main_table(f), "targets": targets_table(f),
             "deleted": deleted_table(f), "sync": sync_table(f), "find": find_table(f),
             "find-steps": find_steps_table(f), "side-by-side": side_by_side(folder)}
    page = page_path.read_text()
    missing = [name for name in parts if f"<!-- generated: {name} -->" not in page]
    if missing:
        sys.exit(f"performance_page: {page_path} has no place for: {', '.join(missing)}")
    page_path.write_text(fill(page, parts, inline(f)))


if __name__ == "__main__":
    main()
