// The Ferlow kit: every screen builds its interface from these.
export * from './icon';
export * from './basics';
export * from './buttons';
export * from './surfaces';
export * from './text';
export * from './tags';
export * from './people';
export * from './spaces';
export * from './fields';
export * from './date-picker';
export * from './sentence';
export * from './pickers';
export * from './overlays';
export * from './blocks';
export * from './composer';
export * from './navigation';
export * from './palette';
export * from './offscreen';
export * from './windowed';
export * from './loading';
// `VirtualList` is imported from './virtual' itself: its virtualiser is fetched with the screens that use it.
