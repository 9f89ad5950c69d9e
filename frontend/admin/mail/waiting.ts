// What mail sorting is waiting for: the company's retrieval and sorting, then the person's own switch.

/** On when the setting is an object whose `enabled` is true; any other value is off. */
export function settingOn(value: unknown): boolean {
  return typeof value === 'object' && value !== null && (value as { enabled?: unknown }).enabled === true;
}

export interface CompanyMail {
  retrieval: boolean;
  sorting: boolean;
}

export function companyWaiting({ retrieval, sorting }: CompanyMail): string | null {
  if (!retrieval) return 'de la récupération';
  return sorting ? null : 'du tri';
}

export function personalWaiting(company: CompanyMail, sortingOff: boolean): string | null {
  return companyWaiting(company) ?? (sortingOff ? 'de votre tri' : null);
}

/** While waiting, an automation out of service cannot be put in service; one in service can always be put out. */
export function automationSwitchable(inService: boolean, waiting: string | null): boolean {
  return inService || waiting === null;
}

/** The end of "Aucun mail n’est envoyé automatiquement…": what would start the automations. */
export function automationsNote(waiting: string | null, company: CompanyMail, admin: boolean): string {
  let note = '';
  if (waiting !== null) {
    if (companyWaiting(company) === null) note = ' ; allumez votre tri pour démarrer les automatisations';
    else if (admin) note = ' ; activez le tri dans les outils de l’entreprise';
    else note = ' ; demandez à votre administrateur d’allumer le tri';
  }
  return `Aucun mail n’est envoyé automatiquement${note}.`;
}
