// Shared by the kit's `Icon` and the build plugin that groups the icon set, so both file a name alike.

/** "circle-alert" → "CircleAlert", "loader-2" → "Loader2"; a name already in that form is unchanged. */
export function iconKey(name: string): string {
  return name
    .split('-')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

/** The group of the icon set that holds a name: the first two letters of its key, lower case. */
export function iconGroup(name: string): string {
  return iconKey(name).slice(0, 2).toLowerCase();
}
