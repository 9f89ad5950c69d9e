import changelog from './changelog.md?raw';

/** The changelog's entries, newest first, each from its "## <version> — <date> — <title>" heading. */
export const CHANGELOG_ENTRIES: readonly string[] = changelog.trim().split(/\n(?=## )/);
