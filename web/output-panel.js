// The script panel's output: the newest lines only, drawn once per frame, so
// a script that prints without end neither slows the page nor fills memory.

export const KEPT_LINES = 10000;

export function outputPanel(element) {
  let lines = []; // {text, error}, oldest first
  let dropped = 0;
  let drawQueued = false;

  function draw() {
    drawQueued = false;
    const fragment = document.createDocumentFragment();
    if (dropped > 0) {
      const note = document.createElement('span');
      note.className = 'dropped';
      note.textContent = `(${dropped} earlier ${dropped === 1 ? 'line' : 'lines'} not shown: ` +
        `the panel keeps the newest ${KEPT_LINES})\n`;
      fragment.append(note);
    }
    // One span per run of lines of the same kind.
    let run = [];
    let runError = false;
    const flush = () => {
      if (run.length > 0) {
        const span = document.createElement('span');
        span.textContent = run.join('');
        if (runError) {
          span.className = 'error';
        }
        fragment.append(span);
      }
      run = [];
    };
    for (const line of lines) {
      if (line.error !== runError) {
        flush();
        runError = line.error;
      }
      run.push(line.text);
    }
    flush();
    element.replaceChildren(fragment);
    element.scrollTop = element.scrollHeight;
  }

  function show(text, error = false) {
    const parts = text.split(/(?<=\n)/);
    for (const part of parts) {
      const last = lines[lines.length - 1];
      if (last && !last.text.endsWith('\n') && last.error === error) {
        last.text += part;
      } else {
        lines.push({text: part, error});
      }
    }
    if (lines.length > KEPT_LINES) {
      dropped += lines.length - KEPT_LINES;
      lines = lines.slice(lines.length - KEPT_LINES);
    }
    if (!drawQueued) {
      drawQueued = true;
      requestAnimationFrame(draw);
    }
  }

  function clear() {
    lines = [];
    dropped = 0;
    element.textContent = '';
  }

  return {show, clear};
}
