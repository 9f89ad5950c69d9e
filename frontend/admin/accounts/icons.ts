// Icons the accounts and workspaces screens draw, brought with their chunk rather than the first screen.
import Archive from 'lucide-react/icons/archive';
import { registerIcons } from '../../frame/kit';

registerIcons({ Archive });
