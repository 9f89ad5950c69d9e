// The editor's own icons come with its chunk rather than with the whole icon set.
import Bold from 'lucide-react/icons/bold';
import Code from 'lucide-react/icons/code';
import Italic from 'lucide-react/icons/italic';
import List from 'lucide-react/icons/list';
import ListChecks from 'lucide-react/icons/list-checks';
import ListOrdered from 'lucide-react/icons/list-ordered';
import Pilcrow from 'lucide-react/icons/pilcrow';
import Quote from 'lucide-react/icons/quote';
import Save from 'lucide-react/icons/save';
import Strikethrough from 'lucide-react/icons/strikethrough';
import { registerIcons } from '../../frame/kit';

registerIcons({ Bold, Code, Italic, List, ListChecks, ListOrdered, Pilcrow, Quote, Save, Strikethrough });
