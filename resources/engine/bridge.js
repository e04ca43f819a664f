// The isolated half: hears the events above and the focus changes, and reports them over the
// web channel with the address of the document they came from. Refused windows are reported as
// a count, at most four reports a second, however many windows the page asks for.
//
// One transport serves every document the frame shows in turn, so an answer to a report of the
// previous document can arrive after the next one has set up its channel (a navigation crossing
// reports in flight). The channel library takes any answer as one of its own and fails on it.
// So every message goes out with an id that carries this document's own mark, the program echoes
// it back, and answers without the mark, or for no call of this channel, are dropped here.
(function () {
  'use strict';
  if (window.briskletBridgeStarted) return;
  window.briskletBridgeStarted = true;
  var names = ['nextnewexternal', 'nextnewpopup', 'userloggedon', 'userloggedoff'];
  var bridge = null;
  var queue = [];
  function ignore() {}
  function send(name) {
    if (bridge) bridge.call(name, location.href, ignore);
    else queue.push([name, location.href]);
  }
  names.forEach(function (name) {
    document.addEventListener('brisklet-external-' + name, function () { send(name); }, true);
  });
  var refused = 0;
  var refusedPending = false;
  var lastRefusedReport = 0;
  function reportRefused() {
    refusedPending = false;
    if (!bridge || !refused) return;
    lastRefusedReport = Date.now();
    bridge.windowsRefused(refused, location.href, ignore);
    refused = 0;
  }
  // Reported once the page's task is over (a timer may not run for a while in a page nobody
  // sees), or, soon after a report, once the quarter second has passed.
  function scheduleRefused() {
    if (refusedPending || !bridge || !refused) return;
    refusedPending = true;
    var wait = lastRefusedReport + 250 - Date.now();
    if (wait <= 0) Promise.resolve().then(reportRefused);
    else setTimeout(reportRefused, wait);
  }
  document.addEventListener('brisklet-window-refused', function () {
    ++refused;
    scheduleRefused();
  }, true);
  function reportFocus() {
    if (!bridge) return;
    var el = document.activeElement;
    var design = String(document.designMode || '').toLowerCase() === 'on';
    var tag = el && el.tagName ? String(el.tagName).toUpperCase() : '';
    bridge.focus(tag, design || !!(el && el.isContentEditable), design, ignore);
  }
  document.addEventListener('focusin', reportFocus, true);
  document.addEventListener('focusout', function () { setTimeout(reportFocus, 0); }, true);
  var mark = 'brisklet-' + Math.random().toString(36).slice(2) + Date.now().toString(36) + ':';
  var has = Object.prototype.hasOwnProperty;
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 0); return; }
    var wire = qt.webChannelTransport;
    var channel = null;
    var own = {
      onmessage: null,
      send: function (text) {
        var message = typeof text === 'string' ? JSON.parse(text) : text;
        if (message && has.call(message, 'id')) message.id = mark + message.id;
        wire.send(JSON.stringify(message));
      }
    };
    wire.onmessage = function (event) {
      try {
        var message = typeof event.data === 'string' ? JSON.parse(event.data) : event.data;
        if (!message || typeof message !== 'object') return;
        if (has.call(message, 'id')) {
          var id = message.id;
          if (typeof id !== 'string' || id.indexOf(mark) !== 0) return;
          id = Number(id.slice(mark.length));
          if (!channel || !has.call(channel.execCallbacks, id)) return;
          message.id = id;
        }
        if (own.onmessage) own.onmessage({data: message});
      } catch (e) {}
    };
    channel = new QWebChannel(own, function (ready) {
      var object = ready.objects.briskletBridge;
      if (!object) return;
      bridge = object;
      queue.splice(0).forEach(function (c) { bridge.call(c[0], c[1], ignore); });
      scheduleRefused();
      reportFocus();
    });
  }
  connect();
})();
