// The contact form's checks and its request to the relay. A file of its own: the site's policy
// runs no inline script.
(function () {
  'use strict';
  var RELAY = 'https://relay.velmarsund.com';
  var CONTACT_EMAIL = 'hello@velmarsund.com';
  var LIMITS = { name: 100, email: 200, message: 5000 };
  var form = document.getElementById('contactForm');
  var btn = document.getElementById('sendBtn');
  var status = document.getElementById('status');

  try {
    var topic = (new URLSearchParams(location.search).get('topic') || '').toLowerCase();
    if (topic === 'support') form.elements.topic.value = 'Support';
    else if (topic === 'idea') form.elements.topic.value = 'Feature idea';
  } catch (e) { /* default topic */ }

  function show(text, kind) {
    status.textContent = text;
    status.className = kind || '';
  }

  function tooLong(field, label) {
    var max = LIMITS[field.name];
    if (field.value.length <= max) return false;
    show(label + ' is too long: at most ' + max + ' characters (now ' + field.value.length + ').', 'err');
    field.focus();
    return true;
  }

  form.addEventListener('submit', function (ev) {
    ev.preventDefault();
    var f = form.elements;
    var email = f.email.value.trim();
    var message = f.message.value.trim();
    if (!/^[^\s@<>"(),;:]+@[^\s@<>"(),;:]+\.[A-Za-z]{2,}$/.test(email)) {
      show('Please enter a valid email address so we can reply.', 'err');
      f.email.focus();
      return;
    }
    if (message.length < 5) {
      show('Please write a message.', 'err');
      f.message.focus();
      return;
    }
    if (tooLong(f.name, 'Your name') || tooLong(f.email, 'The email address') || tooLong(f.message, 'The message')) return;
    var body = {
      name: f.name.value,
      email: email,
      topic: f.topic.options[f.topic.selectedIndex].text,
      message: message,
      website: f.website.value,
      page: document.referrer || location.href
    };
    btn.disabled = true;
    show('Sending…');
    fetch(RELAY + '/contact', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body)
    }).then(function (res) {
      if (res.ok) {
        form.reset();
        show('Thanks, your message is on its way. We\u2019ll reply to ' + email + ', usually within a day or two.', 'ok');
        return;
      }
      btn.disabled = false;
      return res.text().then(function (text) {
        var msg = '';
        try {
          var data = JSON.parse(text);
          if (data && data.error && typeof data.error.message === 'string') msg = data.error.message;
        } catch (e) { /* not JSON: no message */ }
        show(msg || 'Something went wrong. Please try again in a minute.', 'err');
      }, function () {
        show('Something went wrong. Please try again in a minute.', 'err');
      });
    }, function () {
      btn.disabled = false;
      show('Couldn\u2019t reach Quorvel (no connection?). Please try again, or email ' + CONTACT_EMAIL + '.', 'err');
    }).then(function () {
      if (status.className === 'ok') btn.disabled = false;
    });
  });
})();
