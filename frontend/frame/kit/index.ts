// The Ferlow kit: every screen builds its interface from these.
export * from './icon';
export * from './basics';
export * from './fields';
export * from './date-picker';
export * from './sentence';
export * from './pickers';
export * from './overlays';
export * from './blocks';
export * from './composer';
export * from './navigation';
export * from './palette';
export * from './virtual';
export * from './windowed';
export * from './loading';
