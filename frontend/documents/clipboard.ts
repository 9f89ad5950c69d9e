// Copying a value and telling whether it worked (the menus show "Copié" or the failure).
export function copyToClipboard(text: string): Promise<boolean> {
  return navigator.clipboard.writeText(text).then(
    () => true,
    () => false,
  );
}
