// The background: Chromium's service worker and Firefox's event page, one
// module. Each module it imports registers its own listeners as it is first
// run, at the worker's start, so that the event that woke it is heard.
import "./background/routing.js"; // what the pages and the question's window send
import "./background/served.js"; // untyped documents, by the server's type
import "./background/full_page.js"; // documents as pages or frames of their own
import "./background/navigations.js"; // who started each navigation
import "./background/sites.js"; // private windows' allowances, forgotten with the last
import "./background/questions.js"; // the question's window, closed
