// Step-by-step guides for creating a company's OAuth application at Google and in Microsoft Entra.

export interface GuideStep {
  text: string;
  image?: string;
  alt?: string;
}

export interface SetupGuideContent {
  steps: readonly GuideStep[];
  footer: string;
}

export const ENTRA_ADMIN_CENTRE = 'entra.microsoft.com';

export const GOOGLE_STEPS: readonly string[] = [
  'Dans la console Google Cloud de votre organisation, créez un projet ou reprenez-en un existant, puis sélectionnez-le en haut de l’écran.',
  'Activez les API Gmail, Google Calendar et Google Drive. Pour chacune, tapez son nom dans la barre de recherche en haut de la console, ouvrez-la et cliquez sur « Activer ».',
  'Ouvrez « Google Auth Platform » : tapez « OAuth » dans la barre de recherche si besoin. Si le projet n’est pas encore configuré, cliquez sur « Commencer ». Renseignez le nom de l’app et l’e-mail d’assistance, puis choisissez l’audience « Interne » : seules les personnes de votre organisation pourront se connecter, et Google n’exige aucune vérification. Inutile de déclarer des niveaux d’accès dans « Accès aux données » : Kelvo les demandera lui-même à la connexion.',
  'Dans le menu de gauche, cliquez sur « Clients », puis sur « Créer un client ». Choisissez le type « Application Web ».',
  'Sous « URI de redirection autorisés », cliquez sur « Ajouter un URI », collez l’adresse de retour ci-dessous, puis cliquez sur « Créer ».',
  'Copiez l’ID client et le code secret dans les deux champs ci-dessous. Faites-le tout de suite : Google n’affiche plus le code secret en entier par la suite.',
];

export const GOOGLE_GUIDE: SetupGuideContent = {
  steps: GOOGLE_STEPS.map((text) => ({ text })),
  footer: 'Si l’option « Interne » est grisée, votre projet n’est pas rattaché à l’organisation Google Workspace : créez-le sous votre organisation.',
};

const open: GuideStep = {
  text: `Connectez-vous au centre d’administration Microsoft Entra (${ENTRA_ADMIN_CENTRE}) avec un compte administrateur, ouvrez « Entra ID », puis « Inscriptions d’applications », et cliquez sur « Nouvelle inscription ».`,
};

const register = (name: string, image: string): GuideStep => ({
  text: `Dans « Nom », saisissez « ${name} ». Sous « Types de comptes pris en charge », gardez « Locataire unique seulement ». Sous « URI de redirection (facultatif) », choisissez « Web » et collez l’URI de redirection ci-dessous. Cliquez sur « S’inscrire ».`,
  image,
  alt: 'Le formulaire « Inscrire une application » : le type de comptes « Locataire unique seulement » et l’URI de redirection de type « Web » sont encadrés.',
});

const shared: readonly GuideStep[] = [
  {
    text: 'Dans le menu de l’app, sous « Gérer », ouvrez « Certificats & secrets ».',
    image: '/entra/2-certificates-secrets.webp',
    alt: 'Le menu de l’app, avec « Certificats & secrets » encadré sous « Gérer ».',
  },
  {
    text: 'Dans l’onglet « Secrets client », cliquez sur « Nouveau secret client », donnez-lui une description, puis ajoutez-le.',
    image: '/entra/3-new-client-secret.webp',
    alt: 'L’onglet « Secrets client », avec le bouton « Nouveau secret client » encadré.',
  },
  {
    text: 'Copiez tout de suite la « Valeur » du secret avec l’icône de copie, dans « Valeur du secret client » ci-dessous : Microsoft ne l’affichera plus ensuite. Ne prenez pas « ID de secret ». Reportez aussi la « Date d’expiration » de la même ligne dans le champ du même nom : Kelvo l’affichera, pour que vous renouveliez le secret à temps.',
    image: '/entra/4-copy-value.webp',
    alt: 'La ligne du nouveau secret, avec la colonne « Valeur » et son icône de copie encadrées.',
  },
  {
    text: 'Revenez à « Vue d’ensemble ». Sous « Bases », copiez « ID d’application (client) » et « ID de l’annuaire (locataire) » dans les champs de même nom ci-dessous. Ne prenez pas « ID de l’objet », qui se trouve entre les deux.',
    image: '/entra/5-app-ids.webp',
    alt: 'La page « Vue d’ensemble » de l’app : « ID d’application (client) » et « ID de l’annuaire (locataire) » sont encadrés.',
  },
];

export const ENTRA_SIGN_IN_GUIDE: SetupGuideContent = {
  steps: [
    open,
    register('Kelvo', '/entra/1-register-app.webp'),
    ...shared,
    {
      text: 'Facultatif, pour que les adresses de vos « Domaines admis » se relient seules à leur compte Kelvo : sous « Gérer », ouvrez « Configuration du jeton », cliquez sur « Ajouter une revendication facultative », choisissez le type « ID », cochez « email » et « xms_edov », puis ajoutez-les.',
    },
  ],
  footer: 'Nous pouvons le faire avec vous : vous gardez la main sur l’app.',
};

export const ENTRA_365_GUIDE: SetupGuideContent = {
  steps: [
    open,
    register('Kelvo Microsoft 365', '/entra/6-register-app-m365.webp'),
    ...shared,
    {
      text: 'Sous « Gérer », ouvrez « API autorisées », puis « Ajouter une autorisation », « Microsoft Graph » et « Autorisations déléguées ». Cherchez et cochez « Mail.ReadWrite », « Mail.ReadWrite.Shared », « Calendars.ReadWrite », « Files.Read.All », « Sites.Read.All » et « offline_access », puis ajoutez-les. « User.Read » y figure déjà : la liste en compte sept. Ne cochez rien d’autre, surtout pas « Mail.Send » ni une autorisation d’écriture sur les fichiers : Kelvo n’en a pas besoin.',
      image: '/entra/7-api-permissions.webp',
      alt: 'La page « API autorisées » avec les autorisations déléguées de Microsoft Graph ; la capture précède « Mail.ReadWrite.Shared » et en montre cinq.',
    },
    {
      text: 'Au-dessus de cette liste, cliquez sur « Accorder un consentement d’administrateur pour » suivi du nom de votre annuaire, puis sur « Oui » : personne n’aura à consentir de son côté.',
    },
  ],
  footer:
    'Besoin de plus de droits, par exemple pour envoyer des e-mails ou écrire dans les fichiers ? Contactez l’équipe Kelvo. Nous pouvons aussi faire ces étapes avec vous : vous gardez la main sur l’app.',
};
