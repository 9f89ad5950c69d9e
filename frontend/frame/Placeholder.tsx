// Stands in for the application frame until the real web client lands.
export function Placeholder() {
  return (
    <main style={{ fontFamily: 'system-ui, sans-serif', padding: '48px', color: '#1d1d1f' }}>
      <h1 style={{ fontWeight: 600 }}>Kelvo</h1>
      <p>La mémoire de votre entreprise, bientôt ici.</p>
    </main>
  );
}
