#pragma once

#include <QString>
#include <QStringList>

// All JavaScript that the browser layer sends into pages, in one place. Every value
// that comes from outside (element names, typed text) enters as a JSON string literal.
namespace DomScripts {

// `s` as a JavaScript string literal, quotes included.
QString literal(const QString &s);

// The DOM event by which the page's world hands what it saw of a call to the isolated world.
inline constexpr char CallEvent[] = "kestrova-call";

// Marker script run in every frame's isolated world at document creation. It reports
// "begin", "complete" (on the trusted window load event) and "gone" (page hide) through
// the console, each prefixed with `nonce`; in the top frame also "parsed" (the trusted
// DOMContentLoaded) and "call" (what observedCall saw, as it told it).
QString frameReporter(const QString &nonce);

// Run in a page's first, empty document, before any site is loaded into it: lays out (and
// removes again) a small login form and a line of Chinese and Latin text, so that the
// renderer's first styling, fonts and form controls are set up before they are needed by
// a site's page. Answers 1, also should the layout fail.
QString layoutWarmUp();

// Result texts of the wrapped scripts below.
inline constexpr char ResultOk[] = "ok";
// The element's form sends elsewhere than `onlyOnHosts` allow: nothing was done.
inline constexpr char ResultForeignForm[] = "foreign-form";
// The form is incomplete (a required field is empty): the button was not clicked.
inline constexpr char ResultIncomplete[] = "incomplete";
// The form holds a code box for a person (a captcha) left empty.
inline constexpr char ResultCaptcha[] = "captcha";

// Finds the element that document.all designates by name or id at `index` (the first
// one is 0, also when several share the name) and sets its value.
// With `onlyOnHosts` given, a document whose location.host is not one of them fails and
// nothing is written; an entry "https://host" takes that host over https only. The
// element is then also looked for in the page's frames of those hosts, and its form must
// send to one of them (else ResultForeignForm, nothing written).
QString setElementValue(const QString &name, int index, const QString &value, const QStringList &onlyOnHosts = {});
// Finds the element as above and calls click(); with `onlyOnHosts`, the target of its
// submission (its formaction, or its form's action) must be one of them. With
// `onlyIfComplete`, a form the engine's validation would stop is not clicked
// (ResultIncomplete).
QString clickElement(const QString &name, int index, const QStringList &onlyOnHosts = {}, bool onlyIfComplete = false);
// Which of `names` the page (and, with `onlyOnHosts`, its frames of those hosts) holds
// now: their names, one a line; null on a page of another host.
QString findElements(const QStringList &names, const QStringList &onlyOnHosts);
// Sets the body's scroll attribute; "no" also hides both scroll bars.
QString setBodyScroll(const QString &value);
// Runs `code` at the page's global scope; answers "ok" unless it threw. A syntax error
// makes the whole text fail to parse, which the caller sees as no answer at all.
QString execScript(const QString &code);
// As execScript, in the page's world, watching what the code's call does: each request it
// opens while it runs (and each later one whose path is `handlerPath`) is told when it
// goes ("sent", its address) and when its answer is in ("answer": HTTP status, 0 for none;
// the address it ended at after redirects; its first text), and a call of the page's
// global `ref` with its first argument ("ref"). Each report is a JSON object carrying
// `token`, handed to the frame reporter (CallEvent), which passes it on.
QString observedCall(const QString &code, const QString &token, const QString &handlerPath);

// Run in the isolated world of the top-level document `documentId` (the frame reporter's id
// of it): clears what its origin keeps beyond cookies (local and session storage, IndexedDB,
// caches, service workers), then reports "cleared" through the console, prefixed with
// `nonce`, followed by "ok" or the kinds that could not be cleared (comma-separated).
// Answers 1 at once.
QString clearSiteStorage(const QString &nonce, const QString &documentId);

} // namespace DomScripts
