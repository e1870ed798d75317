'use strict';
// What the dashboard tells the program so that the world outside can reach
// its tools (the tools of its rows), and the quick prompt's key as the side
// bar shows it: held, taken by another program, or not possible here.

const MESSAGES = {
  desktop: (keys) => "Your desktop keeps the quick prompt's key for Talvio. It may ask you to confirm " +
    `${keys}; its keyboard settings show the key it gave, and change it.`,
  active: (keys) => `${keys} shows the quick prompt from any program.`,
  taken: (keys) => `Another program already uses ${keys}, so Talvio cannot. Choose other keys, or bind this ` +
    "command to a key in your desktop's keyboard settings:",
  unavailable: () => "This desktop does not let Talvio set a key of its own. Bind this command to a key in your " +
    "desktop's keyboard settings:",
};

class FakeReach {
  constructor() {
    this.toldTools = []; // every list the page sent, oldest first
    this.keys = 'Ctrl+Alt+Space';
    this.state = 'active'; // what the next grab gives
  }

  described() {
    return { keys: this.keys, state: this.state, message: MESSAGES[this.state](this.keys), command: 'talvio --quick-prompt' };
  }

  install(bridge) {
    bridge.handle('set_dashboard_tools', ({ tools }) => {
      this.toldTools.push(tools);
      return null;
    });
    bridge.handle('global_shortcut', () => this.described());
    bridge.handle('set_global_shortcut', ({ keys }) => {
      this.keys = keys;
      return this.described();
    });
    return this;
  }
}

module.exports = { FakeReach };
