// Pages of the local test website for sleeping tools: a long page to scroll,
// a page that plays a sound in a loop, one that holds the microphone.
"use strict";

const page = (title, body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body style="font: 16px sans-serif">${body}</body></html>`;

// One second of a quiet 440 Hz tone as a WAV file, made in the page.
const TONE = `
  function tone() {
    const rate = 8000, samples = rate;
    const view = new DataView(new ArrayBuffer(44 + samples * 2));
    const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
    text(0, "RIFF"); view.setUint32(4, 36 + samples * 2, true); text(8, "WAVEfmt ");
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate * 2, true); view.setUint16(32, 2, true);
    view.setUint16(34, 16, true); text(36, "data"); view.setUint32(40, samples * 2, true);
    for (let i = 0; i < samples; i++) view.setInt16(44 + i * 2, Math.sin(i * 2 * Math.PI * 440 / rate) * 3000, true);
    return URL.createObjectURL(new Blob([view], { type: "audio/wav" }));
  }`;

const PAGES = {
  "/long": page("Long page", `<div style="height: 6000px; background: linear-gradient(#fff, #9cf)">long</div>`),
  "/second": page("Second", "<h1>Second</h1>"),
  "/audio": page("Radio", `<p style="height: 400px">Click to play</p><audio id="sound" loop></audio><script>${TONE}
    const sound = document.getElementById("sound");
    window.playing = false;
    sound.addEventListener("timeupdate", () => { if (sound.currentTime > 0.2) window.playing = !sound.paused; });
    sound.src = tone();
    // Sound starts only from a person's gesture.
    document.addEventListener("click", () => {
      sound.play().catch((e) => { window.playing = "refused: " + e.name; });
    });
  </script>`),
  "/mic": page("Caller", `<script>
    window.calling = false;
    window.call = () => navigator.mediaDevices.getUserMedia({ audio: true }).then(
      (stream) => { window.stream = stream; window.calling = stream.getAudioTracks().length > 0; },
      (error) => { window.calling = "refused: " + error.name; });
  </script>`),
};

module.exports = { PAGES };
