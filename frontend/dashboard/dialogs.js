// The web view's own question dialogs; every text the person reads starts
// with "Talvio: " so it is clear which program asks.
const PREFIX = 'Talvio: ';
const withPrefix = (text) => (text.startsWith(PREFIX) ? text : PREFIX + text);

export function ask(question, initial = '') {
  return window.prompt(withPrefix(question), initial);
}

export function confirmAction(question) {
  return window.confirm(withPrefix(question));
}

export function tell(message) {
  window.alert(withPrefix(message));
}
