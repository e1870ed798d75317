// A question answered Yes or No, in the dashboard's own dialog. Escape, or
// closing it otherwise, answers No.
import { openDialog } from './state-dialog.js';

export const YES_ID = 'questionYes';
export const NO_ID = 'questionNo';

export function askYesNo(title, question) {
  return new Promise((resolve) => {
    let answered = false;
    const answer = (yes) => {
      if (answered) return;
      answered = true;
      resolve(yes);
    };
    const dialog = openDialog(title, { onClose: () => answer(false) });
    dialog.text(question);
    dialog.list([]);
    dialog.actions([
      { id: NO_ID, label: 'No', press: () => { answer(false); dialog.close(); } },
      { id: YES_ID, label: 'Yes', primary: true, press: () => { answer(true); dialog.close(); } },
    ]);
    // Keeping the data is the answer a stray Return gives.
    document.getElementById(NO_ID)?.focus();
  });
}
