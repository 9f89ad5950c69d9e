// The integrations client: connected accounts and personal keys, the tool sources, the company's tools and
// tool servers, partner keys, single sign-on application, Synology NAS and mail. It keeps one piece of
// state, the pending connection return (`connect.ts`).
export * from './connect';
export * from './accounts';
export * from './tools';
export * from './partnerKeys';
export * from './nas';
export * from './mail';
export * from './records';
