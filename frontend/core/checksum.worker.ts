// Hashes a large file away from the page: reading its bytes and digesting them each hold a thread for tens of
// milliseconds at the size cap.
self.onmessage = async (event: MessageEvent<Blob>) => {
  try {
    postMessage({ digest: await crypto.subtle.digest('SHA-256', await event.data.arrayBuffer()) });
  } catch {
    postMessage({ digest: null });
  }
};
