// The page's list of kept worlds and what it says about the world played:
// continue, rename, download and delete any world, start a new one, load a
// file; a world that did not load or that another tab writes is said so.

const $ = (id) => document.getElementById(id);

// ask(message, transfer) sends a message to the game worker and resolves
// with its reply; focusGame gives the keyboard back to the game.
export function worldsPanel({ask, focusGame}) {
  const list = $('worlds');
  const notice = $('notice');
  const noticeText = $('notice-text');
  let shown = null; // the world played, as the worker told it last

  function quoted(name) {
    return `\u201c${name}\u201d`;
  }

  function showNotice(text, actions = []) {
    noticeText.textContent = text;
    for (const old of notice.querySelectorAll('button')) {
      old.remove();
    }
    for (const [label, act] of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', act);
      notice.append(button);
    }
    notice.hidden = text === '';
  }

  function download(file) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([file.bytes], {type: 'application/octet-stream'}));
    link.download = `${file.name.replace(/[\\/:*?"<>|]/g, '_') || 'world'}.brixworld`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  async function downloadWorld(id) {
    const file = await ask({type: 'exportWorld', world: id});
    if (!file || file.error) {
      showNotice('No world to download yet: press N on the title screen for a new one.');
      return;
    }
    download(file);
  }

  async function newWorld() {
    await ask({type: 'newWorld', seed: null});
    focusGame();
  }

  // What the page says about the world played.
  function describe(world) {
    shown = world;
    if (!world.owner) {
      showNotice(`${quoted(world.name)} is open in another tab, which keeps it; nothing you do to it here is kept.`,
          [['Take it over here', async () => {
            await ask({type: 'takeOver'});
            focusGame();
          }]]);
    } else if (!world.holds && world.problem) {
      showNotice(`${quoted(world.name)} did not load (${world.problem}). It is kept as it is, and nothing ` +
          'is saved over it: download it to keep a copy, or start a new world.',
      [['Download it as it is', () => downloadWorld(world.id)], ['New world', newWorld]]);
    } else {
      showNotice('');
    }
    refresh();
  }

  function when(time) {
    return time ? new Date(time).toLocaleString() : '';
  }

  async function refresh() {
    const worlds = await ask({type: 'listWorlds'});
    if (!Array.isArray(worlds)) {
      return;
    }
    list.replaceChildren();
    for (const world of worlds) {
      const item = document.createElement('li');
      item.dataset.world = world.id;
      if (world.current) {
        item.className = 'current';
      }
      const label = document.createElement('span');
      label.className = 'world-name';
      label.textContent = world.name;
      const details = document.createElement('span');
      details.className = 'world-details';
      const seed = world.seed === null || world.seed === undefined ? '' : `seed ${world.seed}, `;
      details.textContent = `${seed}last played ${when(world.lastPlayed)}`;
      item.append(label, details);
      const buttons = [
        [world.current ? 'Playing' : 'Continue', async () => {
          await ask({type: 'playWorld', world: world.id});
          focusGame();
        }, world.current],
        ['Rename', async () => {
          const name = prompt('New name for this world:', world.name);
          if (name !== null && name.trim() !== '') {
            await ask({type: 'renameWorld', world: world.id, name});
            refresh();
          }
        }],
        ['Download', () => downloadWorld(world.id)],
        ['Delete', async () => {
          if (!confirm(`Delete ${quoted(world.name)} from this browser? This cannot be undone; ` +
              'download it first to keep a copy.')) {
            return;
          }
          const refused = await ask({type: 'deleteWorld', world: world.id});
          if (refused) {
            showNotice(refused);
          }
          refresh();
        }],
      ];
      for (const [text, act, disabled] of buttons) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text;
        button.disabled = Boolean(disabled);
        button.addEventListener('click', act);
        item.append(button);
      }
      list.append(item);
    }
  }

  $('new-world').addEventListener('click', newWorld);
  $('download').addEventListener('click', () => downloadWorld(shown ? shown.id : null));
  $('upload').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) {
      return;
    }
    const bytes = await file.arrayBuffer();
    const outcome = await ask({type: 'importWorld', name: file.name, bytes}, [bytes]);
    showNotice(outcome && outcome.message ? outcome.message : `${quoted(file.name)} could not be loaded.`);
    refresh();
    focusGame();
  });

  return {describe, refresh, showNotice};
}
