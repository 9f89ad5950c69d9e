// Icons of the bound chats' headers, brought with their chunk rather than the first screen.
import Maximize2 from 'lucide-react/icons/maximize-2';
import Minimize2 from 'lucide-react/icons/minimize-2';
import { registerIcons } from '../frame/kit';

registerIcons({ Maximize2, Minimize2 });
