declare module 'virtual:icon-groups' {
  /** Group (first two letters of an icon's key, lower case) → the loader of that group's icons, by key. */
  const groups: Record<string, () => Promise<Record<string, import('./icon').IconComponent>>>;
  export default groups;
}
