// How screens meet failures: the loading hooks, the error boundary with its failure page, and the sanitised
// front-error reports sent to the server.
export * from './loading';
export * from './diagnostics';
export * from './reports';
export * from './Boundary';
