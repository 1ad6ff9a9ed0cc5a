#!/usr/bin/python3
"""What the extension costs pages that hold no zqk document, in a real browser:
four pages, each timed inside the page, loaded in alternation in a browser
with the extension and in one without, as a ratio of medians (and of the
fastest loads), beside the noise: the page without the extension against
itself, the medians of its even loads and of its odd ones. In Chromium also
the page thread's busy time, from a CPU profile, and what the page that
drops its previews keeps alive after garbage collection.

    page_cost.py chromium|firefox EXTENSION_DIR [LOADS [PAGE,...]]

- "changing": builds 20,000 elements in 100 tasks, then changes one attribute
  on 2,000 of them in 200 tasks, as frameworks and animations do; timed from
  its first task to the end of its last. The tasks follow each other through
  a message channel, so that no timer clamping hides the work between them.
- "components": 3,000 web components, each with a shadow root of its own
  (open and closed by turns, sharing one stylesheet) and laid out as a block
  (as inline boxes, one paragraph of 3,000, Chromium's time for the page swung
  from 0.3 to 8 s between loads, with the extension or without, as its frames
  fell), built in 100 tasks,
  then 2,000 changes inside their shadow roots in 200 tasks (a text, an
  attribute, an element added); timed as "changing" is.
- "previews": 20,000 <object> elements of no zqk kind (of no type or
  address: Chromium takes milliseconds over each typed one), each in a small
  <div>, 200 a task in 100 tasks, in the page's tree and in closed shadow
  roots of custom elements by turns; half removed in the task that added
  them, the rest 5 ms later, as a long-lived web application shows and
  hides previews; timed to the last removal.
- "static": 20,000 elements in its markup that never change; timed from the
  start of the navigation to the end of the load event.
"""
import functools
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import browsers  # noqa: E402
from extension_ids import extension_ids  # noqa: E402

# The pages' tasks (steps), one after another through a message channel, timed from the load event.
STEPS = """let next = 0;
let started = 0;
const finish = () => {
  if (window.busy?.()) setTimeout(finish, 1);
  else window.npzqkBenchResult = performance.now() - started;
};
channel.port1.onmessage = () => {
  steps[next++]();
  if (next < steps.length) channel.port2.postMessage(0);
  else finish();
};
window.addEventListener("load", () => { started = performance.now(); channel.port2.postMessage(0); });
</script>"""

CHANGING = """<!DOCTYPE html><title>changing</title><div id="root"></div><script>
const root = document.getElementById("root");
const channel = new MessageChannel();
const steps = [];
for (let task = 0; task < 100; task++) steps.push(() => {
  for (let i = 0; i < 200; i++) {
    const item = document.createElement("div");
    item.className = "item";
    item.setAttribute("data-n", String(task * 200 + i));
    item.append(document.createElement("span"), "item " + i);
    root.append(item);
  }
});
for (let task = 0; task < 200; task++) steps.push(() => {
  for (let i = 0; i < 10; i++) root.children[(task * 10 + i) * 10].setAttribute("data-state", String(task));
});
""" + STEPS

COMPONENTS = """<!DOCTYPE html><title>components</title><style>x-card { display: block; }</style><div id="root"></div><script>
const inside = new Map();
const sheet = new CSSStyleSheet();
sheet.replaceSync("p { margin: 0; }");
customElements.define("x-card", class extends HTMLElement {
  constructor() {
    super();
    const shadow = this.attachShadow({ mode: inside.size % 2 ? "closed" : "open" });
    shadow.adoptedStyleSheets = [sheet];
    shadow.innerHTML = "<p class='title'>card</p><div class='body'><slot></slot></div>";
    inside.set(this, shadow);
  }
});
const root = document.getElementById("root");
const cards = [];
const channel = new MessageChannel();
const steps = [];
for (let task = 0; task < 100; task++) steps.push(() => {
  for (let i = 0; i < 30; i++) {
    const card = document.createElement("x-card");
    card.append("item " + (task * 30 + i));
    root.append(card);
    cards.push(card);
  }
});
for (let task = 0; task < 200; task++) steps.push(() => {
  for (let i = 0; i < 10; i++) {
    const shadow = inside.get(cards[task * 10 + i]);
    shadow.querySelector(".title").textContent = "card " + task;
    shadow.querySelector(".body").setAttribute("data-state", String(task));
    shadow.querySelector(".body").append(document.createElement("span"));
  }
});
""" + STEPS

PREVIEWS = """<!DOCTYPE html><title>previews</title><div id="root"></div><script>
const inside = new Map();
customElements.define("x-gallery", class extends HTMLElement {
  constructor() {
    super();
    inside.set(this, this.attachShadow({ mode: "closed" }));
  }
});
const root = document.getElementById("root");
const channel = new MessageChannel();
const steps = [];
let pending = 0;
window.busy = () => pending > 0;
function preview(n) {
  const box = document.createElement("div");
  box.className = "preview";
  const object = document.createElement("object");
  object.name = "preview-" + n;
  box.append(object, "preview " + n);
  return box;
}
for (let task = 0; task < 100; task++) steps.push(() => {
  let into = root;
  if (task % 2) {
    const gallery = document.createElement("x-gallery");
    root.append(gallery);
    into = inside.get(gallery);
  }
  const later = [];
  for (let i = 0; i < 200; i++) {
    const box = preview(task * 200 + i);
    into.append(box);
    if (i % 2) later.push(box);
    else box.remove();
  }
  pending++;
  setTimeout(() => { for (const box of later) box.remove(); pending--; }, 5);
});
""" + STEPS

STATIC = ("<!DOCTYPE html><title>static</title>"
          + "".join(f"<div class='item' data-n='{n}'><span>item</span> {n}</div>" for n in range(20000))
          + "<script>window.addEventListener('load', () => setTimeout(() => { window.npzqkBenchResult ="
            " performance.getEntriesByType('navigation')[0].loadEventEnd; }));</script>")

DESCRIBED = {"changing": "changes", "components": "changes its web components", "previews": "shows and hides previews",
             "static": "never changes"}
PAGES = {f"{page}.html": body for page, body in (("changing", CHANGING), ("components", COMPONENTS),
                                                  ("previews", PREVIEWS), ("static", STATIC),
                                                  ("blank", "<!DOCTYPE html><title>blank</title>"))}
WARM_UP = 2


def serve(folder):
    for name, body in PAGES.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(body)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    handler.func.log_message = lambda *arguments: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}"


def result_of(evaluate):
    deadline = time.time() + 60
    while time.time() < deadline:
        value = evaluate("window.npzqkBenchResult")
        if isinstance(value, (int, float)):
            return float(value)
        time.sleep(0.05)
    raise RuntimeError("the page never finished")


def chromium(work, extension):
    driver = browsers.chromium(os.path.join(work, "profile"), extension)

    def load(url):
        """The page's time; its thread's busy time, and with the extension the
        share of it that the extension's scripts took, by a CPU profile of the
        page's process begun before the page (after a blank page of the same
        site, whose process it keeps), with the extension or without, so that
        both sides bear the profiler alike; and for the page that drops its
        previews, what it keeps alive once the garbage is collected."""
        driver.get(url.split("?")[0].rsplit("/", 1)[0] + "/blank.html")
        driver.execute_cdp_cmd("Profiler.enable", {})
        driver.execute_cdp_cmd("Profiler.setSamplingInterval", {"interval": 200})
        driver.execute_cdp_cmd("Profiler.start", {})
        driver.get(url)
        took = result_of(lambda expression: driver.execute_script(f"return {expression};"))
        busy, own = profiled(driver.execute_cdp_cmd("Profiler.stop", {})["profile"])
        measured = {"took": took, "busy": busy, "share": own / busy if extension and busy else None}
        if "/previews.html" in url:
            for _ in range(2):
                driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
            measured["nodes"] = driver.execute_cdp_cmd("Memory.getDOMCounters", {})["nodes"]
            measured["heap"] = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["embedderHeapUsedSize"] / 2 ** 20
        return measured

    return load, driver.quit


def profiled(profile):
    """The sampled time the page's thread was busy, in ms, and of it the time
    in the extension's own scripts (in the page's world and its own)."""
    nodes = {node["id"]: node["callFrame"] for node in profile["nodes"]}
    busy = own = 0
    for sample, delta in zip(profile["samples"], profile["timeDeltas"]):
        frame = nodes[sample]
        if frame["functionName"] == "(idle)":
            continue
        busy += delta
        own += delta if frame["url"].startswith("chrome-extension://") else 0
    return busy / 1000, own / 1000


def firefox(work, extension):
    _, firefox_id = extension_ids(os.path.join(extension, "manifest.json")) if extension else (None, None)
    process, bidi, context = browsers.firefox(os.path.join(work, "profile"), os.path.join(work, "home"),
                                              extension, firefox_id)

    def load(url):
        bidi.send("browsingContext.navigate", context=context, url=url, wait="complete")
        return {"took": result_of(lambda expression: bidi.send(
            "script.evaluate", expression=expression, target={"context": context},
            awaitPromise=False).get("result", {}).get("value"))}

    return load, lambda: browsers.close_firefox(process, bidi)


def summary(browser, page, loads, rounds):
    """One line a page: the ratios with the extension against without, and the noise beside them."""
    median = statistics.median

    def of(side, name):
        return [load[name] for load in rounds[side] if load.get(name) is not None]

    def noise(values):
        """The page without the extension against itself: its even loads' median against its odd ones'."""
        return f"{median(values[0::2]) / median(values[1::2]):.2f}" if len(values) > 1 else "unmeasured (one load)"

    took, busy = {side: of(side, "took") for side in rounds}, {side: of(side, "busy") for side in rounds}
    line = (f"{browser}, the page that {DESCRIBED[page]}: {median(took['with']):.1f} ms with the extension, "
            f"{median(took['without']):.1f} ms without, ratio {median(took['with']) / median(took['without']):.2f}, "
            f"of the fastest loads {min(took['with']) / min(took['without']):.2f}; noise (without against itself) "
            f"{noise(took['without'])} "
            f"(medians of {loads} loads each, alternating)")
    if busy["with"]:
        line += (f"; its thread busy {median(busy['with']):.0f} ms against {median(busy['without']):.0f} ms, ratio "
                 f"{median(busy['with']) / median(busy['without']):.2f}, noise "
                 f"{noise(busy['without'])}; the extension's scripts "
                 f"{100 * median(of('with', 'share')):.1f} % of it")
    if of("with", "nodes"):
        line += (f"; kept after garbage collection: {median(of('with', 'nodes')):.0f} DOM nodes and "
                 f"{median(of('with', 'heap')):.1f} MB of DOM heap with the extension, "
                 f"{median(of('without', 'nodes')):.0f} and {median(of('without', 'heap')):.1f} MB without")
    return line


def main():
    browser, extension = sys.argv[1:3]
    loads = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    pages = sys.argv[4].split(",") if len(sys.argv) > 4 else DESCRIBED
    work = tempfile.mkdtemp(prefix="npzqk-bench-")
    start = chromium if browser == "chromium" else firefox
    quits = []
    try:
        site = serve(work)
        sides = {}
        for side, folder in (("with", extension), ("without", None)):
            os.makedirs(os.path.join(work, side))
            load, quit = start(os.path.join(work, side), folder)
            quits.append(quit)
            sides[side] = load
        time.sleep(2)  # the extension has started
        for page in pages:
            rounds = {"with": [], "without": []}
            for round_number in range(WARM_UP + loads):
                order = ("with", "without") if round_number % 2 == 0 else ("without", "with")
                for side in order:
                    measured = sides[side](f"{site}/{page}.html?{round_number}")
                    if round_number >= WARM_UP:
                        rounds[side].append(measured)
            print(summary(browser, page, loads, rounds), flush=True)
    finally:
        for quit in quits:
            quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
