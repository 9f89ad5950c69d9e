// The adding chunk: fetched the first time someone opens the context picker or the add sheet.
export { AddDocuments } from './AddDocuments';
export { ContextPicker } from './ContextPicker';
