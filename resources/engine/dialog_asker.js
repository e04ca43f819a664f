// The program's isolated world of every document: it hears the questions of the page's
// alert, confirm and prompt (dialog_shim.js) and asks the program with a synchronous request
// over the dialog scheme. Page script never sees this world, its built-ins or the page's secret
// in the address; the engine tells the program which frame's origin asks. Once the user has
// stopped the page's dialogs, the questions of this document are answered here.
(function () {
  'use strict';
  var stopped = false;
  function ask(kind, message, value) {
    if (stopped) return '';
    try {
      var request = new XMLHttpRequest();
      request.open('GET', '@SCHEME@:@SECRET@/' + kind + '?m=' + encodeURIComponent(message) +
                   '&d=' + encodeURIComponent(value), false);
      request.send();
      if (request.status !== 200) return '';
      var reply = request.responseText;
      if (reply.charAt(1) === '1') stopped = true;
      return reply.charAt(0) === '1' ? '1' + reply.slice(2) : '0';
    } catch (e) {
      return '';
    }
  }
  document.addEventListener('brisklet-dialog', function (event) {
    var holder = event.relatedTarget;
    if (!(holder instanceof Element)) return;
    var kind = holder.getAttribute('data-kind');
    if (kind !== 'alert' && kind !== 'confirm' && kind !== 'prompt') return;
    var message = String(holder.getAttribute('data-message') || '').slice(0, @MOST@);
    var value = String(holder.getAttribute('data-value') || '').slice(0, @MOST@);
    holder.setAttribute('data-reply', ask(kind, message, value));
  }, true);
})();
