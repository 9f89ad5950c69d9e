// The database access layer: every read and write the screens make of the knowledge base.
export * from './records';
export * from './reference';
export * from './nodes';
export * from './relations';
export * from './conversations';
export * from './graph';
export * from './admin';
export * from './publications';
export { CHUNK_SIZE, MAX_IN_FLIGHT, inChunks } from './query';
export * from './tasks';
