// Icons of the profile screens, brought with their chunk rather than the first screen.
import Monitor from 'lucide-react/icons/monitor';
import Smartphone from 'lucide-react/icons/smartphone';
import { registerIcons } from '../../frame/kit';

registerIcons({ Monitor, Smartphone });
