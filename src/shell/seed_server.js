try { localStorage.setItem('kelvo.server', KELVO_SERVER); } catch (e) {}
