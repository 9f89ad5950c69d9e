// The boot layer as a component: the same markup as the page's own, so the first render changes nothing visible.
export const BOOT_PICTURE = '/mascot/mascot-pondering.webp';

export function Boot() {
  return (
    <div className="boot">
      <img src={BOOT_PICTURE} alt="" width={120} height={120} />
    </div>
  );
}
